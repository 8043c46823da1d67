#pragma once

#include "device/link/NuvraCommPacket.h"
#include "foundation/RecursivePriorityMutex.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortOutputStream.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** The serial writer thread: writes the one pending packet, waits for its
    acknowledgement and resends it after more than 300 ms, up to 4 times,
    then reports a time-out with the packet's sequence byte. */
class NuvraCommSerialPortOutput : public juce::Thread, private juce::Thread::Listener
{
public:
    /** The one packet in flight; every field is guarded by lock. */
    struct PacketEntry
    {
        RecursivePriorityMutex lock;
        NuvraCommPacket packet;
        bool pending = false;
        bool responseExpected = false;
        bool responseReceived = false;
        juce::int64 sendTime = 0; // wall-clock ms of the last write; 0 = not yet written
        int resendCount = 0;

        /** Frees the frame and clears every field. Call with lock held. */
        void clear();
    };

    static constexpr int resendAfterMs = 301;
    static constexpr int maxResends = 4;

    NuvraCommSerialPortOutput();
    ~NuvraCommSerialPortOutput() override;

    /** Hands over the stream of the port just opened (or none). */
    void setStream (std::unique_ptr<SerialPortOutputStream> stream, SerialPort* port);

    void run() override;

    std::function<void (uint8_t)> packetTimeoutCallback;
    std::function<void()> connectionErrorCallback;

    PacketEntry outboundPacketEntry;

    /** Wakes the writer at once: a packet was handed over or answered. */
    void packetHandedOver() { packetReady.signal(); }

    /** The longest the writer waits between looks at its stop request. */
    static constexpr int maxWaitMs = 100;

private:
    /** A stop request wakes the writer's wait at once. */
    void exitSignalSent() override { packetReady.signal(); }

    std::unique_ptr<SerialPortOutputStream> outputStream;
    SerialPort* serialPort = nullptr;
    juce::WaitableEvent packetReady;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraCommSerialPortOutput)
};
