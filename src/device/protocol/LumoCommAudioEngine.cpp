// Sound-engine field writes: the per-part write-back queues that coalesce
// patch edits into as few SETs as the instrument's payload size allows, the
// write callables bound to the patch records, and the read sets of a patch read.

#include "device/protocol/LumoComm.h"
#include "device/protocol/PatchFieldMap.h"
#include "foundation/DebugLog.h"

namespace
{
const juce::String logTag ("LumoComm");

using Lock = std::lock_guard<RecursivePriorityMutex>;

constexpr size_t recordBytes = std::tuple_size<audioEngineSetCommandData::Record>::value;
} // namespace

audioEngineSetCommandData& LumoComm::WriteBackQueues::select (int part)
{
    Lock lock (selectionLock);
    return queues[(size_t) part];
}

//==============================================================================
void LumoComm::queueAudioEngineSetCommand (juce::uint16 field, juce::uint8 value)
{
    const auto part = AudioEngineFieldRouting::routeToPart (field);
    if (part == LumoMode::Invalid)
        return;
    // A polled field (a part's volume) keeps the value just written until the
    // instrument agrees or the hold after its send has passed, so a poll
    // answered before the write went out cannot undo it.
    {
        std::lock_guard<std::mutex> lock (justSetLock);
        if (auto* poll = findHighPriorityPoll (LumoCommandSet::kGroupAudioEngine, field))
        {
            poll->pendingValue = (int) value;
            poll->pendingSet = true;
            poll->pendingSince = 0; // the hold counts from this value's own send
        }
    }
    fileWriteBackRecord (part, audioEngineSetCommandData::fieldWrite (field, value), "queueAudioEngineSetCommand");
}

void LumoComm::queueAudioEngineUpdateSynthPatchCommand (int part)
{
    if (part < LumoMode::Drums || part > LumoMode::Mixer)
        return;
    fileWriteBackRecord (part, audioEngineSetCommandData::updateSynthPatch ((juce::uint8) part),
                         "queueAudioEngineUpdateSynthPatchCommand");
}

void LumoComm::fileWriteBackRecord (int part, const audioEngineSetCommandData::Record& record, const char* actionName)
{
    auto& queue = writeBack->select (part);
    {
        Lock lock (queue.lock);
        queue.file (record);
        if (queue.scheduled || getDeviceDetectionState() != DeviceDetectionState::connected)
            return;
        queue.scheduled = true;
    }
    addToSendQueue (makeWriteBackAction (part, (juce::String (actionName) + " failure").toRawUTF8()), actionName,
                    QueuePlacement::back, 0);
}

void LumoComm::scheduleWaitingWriteBacks()
{
    for (int part = 0; part < numWriteBackQueues; ++part)
    {
        auto& queue = writeBack->select (part);
        {
            Lock lock (queue.lock);
            if (queue.scheduled || queue.entries.empty())
                continue;
            queue.scheduled = true;
        }
        addToSendQueue (makeWriteBackAction (part, "dequeueAudioEngineSetCommands failure"),
                        "dequeueAudioEngineSetCommands", QueuePlacement::back, 0);
    }
}

SendEvent::Action LumoComm::makeWriteBackAction (int part, const char* failureText)
{
    /** Frees the queue when its send action is dropped without being
        performed (the send queue was cleared when the link went): its
        records wait for the next send of the part instead of never going. */
    struct DropGuard
    {
        std::weak_ptr<WriteBackQueues> queues;
        int part;
        std::atomic<bool> performed { false };

        ~DropGuard()
        {
            if (performed.load())
                return;
            if (auto shared = queues.lock())
            {
                auto& queue = shared->select (part);
                Lock lock (queue.lock);
                queue.scheduled = false;
            }
        }
    };

    auto guard = std::make_shared<DropGuard>();
    guard->queues = writeBack;
    guard->part = part;

    return [this, guard, part, failure = juce::String (failureText)] (SendQueueAction action)
    {
        switch (action)
        {
            case SendQueueAction::perform:
                guard->performed = true;
                dequeueAudioEngineSetCommands (part);
                break;
            case SendQueueAction::done_error:
                reportCriticalCommsError (failure);
                break;
            case SendQueueAction::done_success:
                break;
        }
    };
}

void LumoComm::dequeueAudioEngineSetCommands (int part)
{
    auto& queue = writeBack->select (part);
    const size_t maxPayload = getMaxPayloadSize();

    std::vector<juce::uint8> payload { LumoCommandSet::kGroupAudioEngine };
    bool continues = false;
    bool nothingFits = false;
    {
        Lock lock (queue.lock);

        // A link that went keeps every record for its next send; taking them
        // now would lose them with a message that cannot go out.
        if (getDeviceDetectionState() != DeviceDetectionState::connected)
        {
            queue.scheduled = false;
        }
        else
        {
            while (! queue.entries.empty() && payload.size() + recordBytes <= maxPayload)
            {
                const auto record = queue.entries.front();
                queue.entries.pop_front();
                payload.insert (payload.end(), record.begin(), record.end());
            }

            nothingFits = payload.size() == 1 && ! queue.entries.empty();
            continues = ! nothingFits && ! queue.entries.empty();
            if (! continues)
                queue.scheduled = false;
        }
    }

    if (nothingFits)
        DebugLog (logTag, "ERROR --- dequeueAudioEngineSetCommands - a payload size of " +
                              juce::String ((int) maxPayload) + " bytes holds no record; nothing sent");

    if (payload.size() == 1)
    {
        // No message goes out, so no answer will free the send slot.
        resetActiveSendEvent();
        return;
    }

    if (continues)
        addToSendQueue (makeWriteBackAction (part, "dequeueAudioEngineSetCommands failure"),
                        "dequeueAudioEngineSetCommands", QueuePlacement::front, 0);

    sendPayloadOfType (setMessageType, payload, ResponseToMsgExpected::yes, OnlySendIfConnected::yes,
                       CommsVersionToUse::inUse);

    // The hold of each polled field just written counts from this send (on
    // the clock the link's own SETs use).
    const auto now = juce::Time::getMillisecondCounter();
    std::lock_guard<std::mutex> lock (justSetLock);
    for (size_t i = 1; i + recordBytes <= payload.size(); i += recordBytes)
        if (auto* poll = findHighPriorityPoll (LumoCommandSet::kGroupAudioEngine,
                                               (juce::uint16) ((payload[i] << 8) | payload[i + 1])))
            if (poll->pendingSet.load())
                poll->pendingSince = now;
}

int LumoComm::getWriteBackQueueSize (int part)
{
    if (part < 0 || part >= numWriteBackQueues)
        return 0;
    auto& queue = writeBack->select (part);
    Lock lock (queue.lock);
    return (int) queue.entries.size();
}

bool LumoComm::isWriteBackScheduled (int part)
{
    if (part < 0 || part >= numWriteBackQueues)
        return false;
    auto& queue = writeBack->select (part);
    Lock lock (queue.lock);
    return queue.scheduled;
}

//==============================================================================
void LumoComm::initSynthPatchCallbacks()
{
    deviceProperties.onUpdateCommand = [this] (juce::uint8 part) { queueAudioEngineUpdateSynthPatchCommand (part); };

    for (int part = LumoMode::Drums; part <= LumoMode::Mixer; ++part)
    {
        for (const auto& field : PatchFieldMap::resolve (deviceProperties, part))
        {
            if (! field.written || field.callback == nullptr)
                continue;
            const auto address = (juce::uint16) field.field;
            *field.callback = [this, address] (juce::uint8 value) { queueAudioEngineSetCommand (address, value); };
        }

        // Each record listens only once all its write callables are bound.
        for (auto* record : PatchFieldMap::recordsOf (deviceProperties, part))
            record->valueTree.addListener (record);
    }
}

const std::vector<LumoComm::ParameterSet>& LumoComm::getParameterSets()
{
    std::call_once (parameterSetsBuilt,
                    [this]
                    {
                        for (int part = LumoMode::Drums; part <= LumoMode::Mixer; ++part)
                        {
                            ParameterSet set;
                            for (const auto& field : PatchFieldMap::resolve (deviceProperties, part))
                            {
                                if (! field.read)
                                    continue;
                                auto* record = field.record;
                                const auto property = *field.property;
                                set.push_back ({ field.field, [record, property] (juce::uint8 value)
                                                 { record->setValue ((int) value, property, false); } });
                            }
                            parameterSets.push_back (std::move (set));
                        }
                    });
    return parameterSets;
}
