// The two poll lists and the state that lets a value just set by the user
// win over stale poll replies for a while.

#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
} // namespace

// Fills both poll lists. Entries are appended, so a second call would double them. The
// high-priority list is also the table that holds the pending state of values just set, which is
// why a value that needs the hold must be listed there.
void LumoComm::addAllPolling()
{
    const auto entry = [this] (const char* name, juce::uint8 group, juce::uint16 parameter, std::atomic<bool>* flag)
    {
        PollEntry poll;
        // Points at a member flag of this object. The reply handler clears the same flag when the
        // answer arrives.
        poll.inFlight = flag;
        poll.group = group;
        poll.parameter = parameter;
        poll.pendingValue = 0;
        // The name is captured as a bare pointer, which works because the callers below pass
        // string literals.
        poll.poll = [this, name, group, parameter, flag] { queuePollCommand (name, group, parameter, flag); };
        return poll;
    };

    highPriorityPolls.push_back (
        entry ("queueGetActiveMode", Set::kGroupSystem, Set::kSystemActiveMode, &activeModeInFlight));
    highPriorityPolls.push_back (
        entry ("queueRequestTransportState", Set::kGroupLooper, Set::kLooperTransportState, &transportStateInFlight));
    highPriorityPolls.push_back (entry ("queuePollTempo", Set::kGroupLooper, Set::kLooperTempo, &tempoInFlight));
    highPriorityPolls.push_back (
        entry ("queueRequestLooperCrcs", Set::kGroupState, Set::kStateLooperCrcs, &looperCrcsInFlight));
    // The four volume entries share a name but differ in parameter and flag, so each part's volume
    // is polled and held on its own.
    highPriorityPolls.push_back (entry ("queueRequestModeVolume", Set::kGroupAudioEngine,
                                        Set::volumeField (LumoMode::Bass), &bassVolumeInFlight));
    highPriorityPolls.push_back (entry ("queueRequestModeVolume", Set::kGroupAudioEngine,
                                        Set::volumeField (LumoMode::Chords), &chordsVolumeInFlight));
    highPriorityPolls.push_back (entry ("queueRequestModeVolume", Set::kGroupAudioEngine,
                                        Set::volumeField (LumoMode::Drums), &drumsVolumeInFlight));
    highPriorityPolls.push_back (entry ("queueRequestModeVolume", Set::kGroupAudioEngine,
                                        Set::volumeField (LumoMode::Lead), &leadVolumeInFlight));

    // findHighPriorityPoll does not search this list, so a value polled here gets no hold against
    // stale replies.
    lowPriorityPolls.push_back (entry ("queueRequestBatteryChargePercent", Set::kGroupState,
                                       Set::kStateBatteryChargePercent, &batteryChargePercentInFlight));
    lowPriorityPolls.push_back (
        entry ("queueRequestAnyEventsInLooper", Set::kGroupLooper, Set::kLooperAnyEvents, &anyEventsInLooperInFlight));
}

// Finds the entry by group and parameter, or gives nullptr. The pointer goes into the vector, so
// the list must not grow while it is in use. Both callers hold justSetLock around the lookup and
// the use of the result.
PollEntry* LumoComm::findHighPriorityPoll (juce::uint8 group, juce::uint16 parameter)
{
    for (auto& poll : highPriorityPolls)
        if (poll.group == group && poll.parameter == parameter)
            return &poll;
    return nullptr;
}

// Sends a SET and remembers the value it should lead to, so that passesJustSetRule can tell old
// replies from new ones. A parameter without a high-priority entry is sent just the same, but
// without a hold.
void LumoComm::queueDebouncedSetCommand (const char* name, juce::uint8 group, juce::uint16 parameter,
                                         std::vector<juce::uint8> data, const juce::var& expectedValue,
                                         std::function<void()> onFailure)
{
    // The store is made whether or not the link is connected. The lock is a
    // leaf: queueing (which marks the entry pending) happens after it is
    // released, and a reply decoded in between sees no pending SET and is
    // written, as any reply before the SET would be.
    {
        std::lock_guard<std::mutex> lock (justSetLock);
        if (auto* poll = findHighPriorityPoll (group, parameter))
        {
            // Stored before queueing. If a SET to 50 is still pending and 60 is set, a late reply
            // of 50 no longer matches, and with the send time at 0 it is refused.
            poll->pendingValue = expectedValue;
            poll->pendingSince = 0; // the hold counts from this value's own send
        }
    }
    queueSetCommand (name, group, parameter, std::move (data), nullptr, std::move (onFailure), IsManuallyQueued::no);
}

// A SET pending on the lost link must not hold back replies once a link is up again.
void LumoComm::linkLost()
{
    resetJustSetState();
}

void LumoComm::resetJustSetState()
{
    std::lock_guard<std::mutex> lock (justSetLock);
    for (auto& poll : highPriorityPolls)
    {
        poll.pendingSet = false;
        poll.pendingSince = 0;
        // Has no effect while pendingSet is false, since the rule returns before it compares
        // values.
        poll.pendingValue = -1;
    }
}

// Decides whether a polled value may be written. It passes if no SET is pending, if it equals the
// value set, or if the hold has run out.
bool LumoComm::passesJustSetRule (juce::uint8 group, juce::uint16 parameter, const juce::var& decoded)
{
    std::lock_guard<std::mutex> lock (justSetLock);

    auto* poll = findHighPriorityPoll (group, parameter);
    if (poll == nullptr || ! poll->pendingSet.load())
        return true;

    const juce::uint32 now = millisecondClock();

    // The var's type picks the comparison. The epsilon makes the double case practically exact:
    // 120.1f widened is about 0.0000015 below 120.1, which counts as different, so the expected
    // tempo must already have float precision.
    const bool matches = decoded.isDouble() ? std::abs ((double) decoded - (double) poll->pendingValue) <
                                                  std::numeric_limits<double>::epsilon()
                                            : (int) decoded == (int) poll->pendingValue;

    if (! matches)
    {
        const juce::uint32 sentAt = poll->pendingSince.load();
        // A send time of 0 means not sent yet, so the reply is refused however long that takes.
        // The unsigned difference survives a clock wrap: sent at 0xFFFFFFF0 and now 0x10 gives 32
        // ms.
        if (sentAt == 0 || now - sentAt < justSetHoldMs)
            return false;
    }

    // Reached on a match or after the hold. Either way the SET is settled and later replies pass
    // without comparison.
    poll->pendingSet = false;
    poll->pendingSince = 0;
    poll->pendingValue = -1;
    return true;
}
