#pragma once

#include "device/link/Comm.h"
#include "foundation/LumoAppProperties.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

/** The two device trees a connection is built on, with the application
    settings node the connection reads its kind from. */
struct TestDeviceTrees
{
    TestDeviceTrees();

    juce::ValueTree persistent { "PavonaType" };
    juce::ValueTree runtime { "PavonaType" };
};

/** A small command layer over the connection base for tests and benchmarks:
    it records every GET reply handed to it, clears the in-flight flag of the
    poll entry a reply answers, and completes the active entry as the real
    command layer does. Its driver connects over the serial transport to a
    port path without walking port discovery. */
class TestComm : public Comm
{
public:
    TestComm() = default;
    ~TestComm() override;

    void parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable complete) override;
    void parseCommandSetDerived (SetCommand reply, juce::uint8 sequence, CompletionCallable complete) override;
    void derivedInit (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree) override;

    /** Called on the event thread after each reply handed to this layer. */
    std::function<void()> onReply;

    /** Runs inside derivedInit: the place to fill the poll lists. */
    std::function<void (TestComm&)> onDerivedInit;

    /** Opens the serial transport on path (its open report makes detection
        send the system-info request) and waits (bounded, pumping the message
        loop when on the message thread) until the link is connected. */
    bool connectOverSerial (const juce::String& path, int timeoutMs);

    /** Makes an in-process transport current (before init) and connects
        over it once init has run: see connectOverCurrentTransport. */
    void useTransport (NuvraComm& transport);

    /** Sends the system-info request over the current, already open, transport
        and waits (bounded) until the link is connected. */
    bool connectOverCurrentTransport (int timeoutMs);

    /** Waits (bounded) until every event queued on "commsEventThread" before
        the call, such as a transport's status report, has been handled. */
    bool waitForQueuedEvents (int timeoutMs);

    /** Waits (bounded) for a condition, pumping the message loop when on the message thread. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs);

    std::vector<std::vector<juce::uint8>> getReplies() const;
    int getReplyCount() const { return replyCount.load(); }

    std::vector<PollEntry>& getHighPriorityPolls() { return highPriorityPolls; }
    std::vector<PollEntry>& getLowPriorityPolls() { return lowPriorityPolls; }
    std::vector<std::function<void()>>& getConnectionEventCallbacks() { return connectionEventCallbacks; }
    NuvraCommSerial& getSerialComm() { return serialComm; }
    CommProperties& getCommProperties() { return commProperties; }
    std::atomic<bool>& getPollingEnabled() { return pollingEnabled; }
    /** Held by a test, parks the detection thread inside its first port-list step. */
    RecursivePriorityMutex& getPortListLock() { return portListLock; }

    using Comm::packetTimedOut;

private:
    void clearPollFlagFor (juce::uint8 group, juce::uint16 parameter);
    std::function<bool()> connectedAndIdle();
    /** Runs the posted record writes when on the message thread. */
    static bool recordsWritten (int timeoutMs);

    mutable std::mutex repliesLock;
    std::vector<std::vector<juce::uint8>> replies;
    std::atomic<int> replyCount { 0 };
};
