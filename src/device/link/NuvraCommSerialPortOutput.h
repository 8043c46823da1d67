#pragma once

#include "device/link/NuvraCommPacket.h"
#include "foundation/RecursivePriorityMutex.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortOutputStream.h"
#include "platform/WakeUpEvent.h"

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

        /** Empties the frame, keeping its buffer for the next one (a link
            sends one frame per message), and clears every field. Call with
            lock held. */
        void clear();
    };

    static constexpr int resendAfterMs = 301;
    static constexpr int maxResends = 4;

    NuvraCommSerialPortOutput();
    ~NuvraCommSerialPortOutput() override;

    /** Hands over the stream of the port just opened (or none), under the entry lock. */
    void setStream (std::unique_ptr<SerialPortOutputStream> stream, SerialPort* port);

    void run() override;

    std::function<void (uint8_t)> packetTimeoutCallback;
    std::function<void()> connectionErrorCallback;

    PacketEntry outboundPacketEntry;

    /** Writes the pending packet's frame now, on the calling thread, and
        starts its resend time; a packet that expects no response is cleared.
        Any thread; takes the entry lock (which may already be held). False
        when nothing is pending, when there is no stream (the link is not
        open) or when the stream refused the bytes (the link failed): the
        packet then stays pending. */
    bool writePendingFrame();

    /** Wakes the writer at once: a packet waits to be written by it. */
    void packetHandedOver() { packetReady.signal(); }

    /** The longest the writer waits between looks at the pending packet
        (a stop request wakes it at once). Shorter than the resend time, so a
        packet written by another thread is always looked at before its
        resend is due, and as long as that allows: an idle link's writer
        wakes about three times a second. */
    static constexpr int maxWaitMs = resendAfterMs - 1;
    static_assert (maxWaitMs < resendAfterMs, "the writer must look at a written packet before its resend time");

private:
    /** A stop request wakes the writer's wait at once. */
    void exitSignalSent() override { packetReady.signal(); }

    std::unique_ptr<SerialPortOutputStream> outputStream;
    SerialPort* serialPort = nullptr;
    WakeUpEvent packetReady;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraCommSerialPortOutput)
};
