#include "support/TestComm.h"

#include "support/MessageLoopWait.h"

#include <juce_events/juce_events.h>

#include <memory>

TestDeviceTrees::TestDeviceTrees()
{
    LumoAppProperties settings;
    settings.wrapOrCreate (persistent);
}

TestComm::~TestComm()
{
    stopCommsThreads();
}

void TestComm::derivedInit (juce::ValueTree, juce::ValueTree)
{
    if (onDerivedInit)
        onDerivedInit (*this);
}

void TestComm::clearPollFlagFor (juce::uint8 group, juce::uint16 parameter)
{
    for (auto* polls : { &highPriorityPolls, &lowPriorityPolls })
        for (auto& entry : *polls)
            if (entry.group == group && entry.parameter == parameter)
            {
                if (entry.inFlight != nullptr)
                    entry.inFlight->store (false);
                return;
            }
}

void TestComm::parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable complete)
{
    auto* transport = currentTransport.load();
    transport->setResponseReceived (sequence);

    if (reply.length >= 3)
        clearPollFlagFor (reply.data[0], (juce::uint16) ((reply.data[1] << 8) | reply.data[2]));

    // A reply repeated after a resend finds no command in flight; only replies
    // that answer the command in flight are recorded.
    if (isSendBusy())
    {
        {
            std::lock_guard<std::mutex> lock (repliesLock);
            replies.emplace_back (reply.data, reply.data + reply.length);
        }
        ++replyCount;
    }

    complete (SendQueueAction::done_success);
    resetActiveSendEvent();
    transport->reset();

    if (onReply)
        onReply();
}

void TestComm::parseCommandSetDerived (SetCommand, juce::uint8 sequence, CompletionCallable complete)
{
    auto* transport = currentTransport.load();
    transport->setResponseReceived (sequence);
    complete (SendQueueAction::done_success);
    resetActiveSendEvent();
    transport->reset();
}

bool TestComm::waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    return MessageLoopWait::until (condition, timeoutMs);
}

bool TestComm::waitForQueuedEvents (int timeoutMs)
{
    // Shared, so that a marker still queued after a failed wait finds its flag.
    auto handled = std::make_shared<std::atomic<bool>> (false);
    queueCommsEvent ([handled] { *handled = true; });
    return waitFor ([handled] { return handled->load(); }, timeoutMs);
}

std::function<bool()> TestComm::connectedAndIdle()
{
    // The state turns connected while the reply is still being handled; the
    // request leaves the send slot only when it is done.
    return [this] { return getDeviceDetectionState() == DeviceDetectionState::connected && ! isSendBusy(); };
}

bool TestComm::connectOverSerial (const juce::String& path, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto left = [deadline] { return juce::jmax (1, (int) (deadline - juce::Time::getMillisecondCounter())); };

    serialComm.setPortPath (path);
    setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
    serialComm.open();
    // The open report moves detection on to the system-info request.
    return waitFor (connectedAndIdle(), left()) && recordsWritten (left());
}

bool TestComm::recordsWritten (int timeoutMs)
{
    // The link's writes reach the connection record on the message thread.
    return ! juce::MessageManager::existsAndIsCurrentThread() || MessageLoopWait::runPostedMessages (timeoutMs);
}

void TestComm::useTransport (NuvraComm& transport)
{
    installTransportCallbacks (transport);
    currentTransport = &transport;
    requestedTransport = &transport;
}

bool TestComm::connectOverCurrentTransport (int timeoutMs)
{
    setDeviceDetectionState (DeviceDetectionState::waitingForSystemInfo);
    queueRequestSystemInfo();
    return waitFor (connectedAndIdle(), timeoutMs) && recordsWritten (timeoutMs);
}

std::vector<std::vector<juce::uint8>> TestComm::getReplies() const
{
    std::lock_guard<std::mutex> lock (repliesLock);
    return replies;
}
