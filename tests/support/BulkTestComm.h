#pragma once

#include "support/TestComm.h"

#include <mutex>

/** The test command layer with the bulk replies decoded as the real command
    layer decodes them: receive, transmit and save status into their status
    bytes, pulled data into the newest received block (no data marks the end). */
class BulkTestComm : public TestComm
{
public:
    BulkTestComm() = default;
    ~BulkTestComm() override { stopCommsThreads(); }

    void parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable complete) override;

    /** Called on the event thread with every reply before it is decoded. */
    std::function<void (const GetCommand&)> onDecoded;

    /** Asks for a switch to transport, as a change of the connection kind does. */
    void requestTransport (NuvraComm& transport)
    {
        installTransportCallbacks (transport);
        requestedTransport = &transport;
        // As the connection-kind setting does: the waiting detection thread looks at once.
        deviceDetectionThread.notify();
    }

    /** Takes and releases the lock of the command in flight. */
    void touchActiveSendEvent() { std::lock_guard<RecursivePriorityMutex> lock (activeSendEventLock); }

    /** The operations still queued (the front one in progress). */
    int getBulkOperationCount() { return getBulkQueueSize(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkTestComm)
};
