#include "device/link/NuvraCommSerialPortOutput.h"

#include <mutex>

void NuvraCommSerialPortOutput::PacketEntry::clear()
{
    packet.data.clear(); // its memory is kept for the next frame
    packet.size = 0;
    packet.version = CommsSignatureVersion1;
    pending = false;
    responseExpected = false;
    responseReceived = false;
    sendTime = 0;
    resendCount = 0;
}

NuvraCommSerialPortOutput::NuvraCommSerialPortOutput() : juce::Thread ("NuvraCommSerialPortOutput")
{
    addListener (this);
}

NuvraCommSerialPortOutput::~NuvraCommSerialPortOutput()
{
    stopThread (5000);
    removeListener (this);
    outputStream.reset();
}

void NuvraCommSerialPortOutput::setStream (std::unique_ptr<SerialPortOutputStream> stream, SerialPort* port)
{
    // Under the entry lock: writePendingFrame may run on another thread.
    std::lock_guard<RecursivePriorityMutex> lock (outboundPacketEntry.lock);
    outputStream = std::move (stream);
    serialPort = port;
}

bool NuvraCommSerialPortOutput::writePendingFrame()
{
    std::lock_guard<RecursivePriorityMutex> lock (outboundPacketEntry.lock);
    auto& entry = outboundPacketEntry;
    if (! entry.pending || outputStream == nullptr)
        return false;

    entry.sendTime = juce::Time::currentTimeMillis();
    if (! outputStream->write (entry.packet.data.data(), entry.packet.size))
        return false;
    if (! entry.responseExpected)
        entry.clear();
    return true;
}

void NuvraCommSerialPortOutput::run()
{
    while (! threadShouldExit())
    {
        if (serialPort == nullptr || outputStream == nullptr || serialPort->isClosed())
        {
            if (connectionErrorCallback)
                connectionErrorCallback();
            return;
        }

        // Until the next thing to do: a packet its caller could not write
        // itself (packetHandedOver), or a stop request, wakes this at once.
        // An answer does not: it clears the entry where it arrives, and the
        // wait for that packet's resend time, never longer than maxWaitMs,
        // then finds nothing pending. At least every maxWaitMs the pending
        // packet and the port are looked at again.
        int waitMs = maxWaitMs;
        {
            std::unique_lock<RecursivePriorityMutex> lock (outboundPacketEntry.lock);
            auto& entry = outboundPacketEntry;

            if (entry.pending)
            {
                const auto now = juce::Time::currentTimeMillis();
                if (entry.sendTime == 0)
                {
                    if (! writePendingFrame())
                    {
                        lock.unlock();
                        if (connectionErrorCallback)
                            connectionErrorCallback();
                        return;
                    }
                }
                else if (entry.responseReceived)
                {
                    entry.clear();
                }
                else if (now - entry.sendTime >= resendAfterMs)
                {
                    if (entry.resendCount < maxResends)
                    {
                        ++entry.resendCount;
                        entry.sendTime = 0;
                    }
                    else
                    {
                        const uint8_t sequence = entry.packet.data.size() > 2 ? entry.packet.data[2] : 0;
                        if (packetTimeoutCallback)
                            packetTimeoutCallback (sequence);
                        entry.clear();
                    }
                }

                if (entry.pending && entry.sendTime == 0)
                    waitMs = 0; // a resend is due now
                else if (entry.pending)
                    waitMs = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxWaitMs,
                                                 entry.sendTime + resendAfterMs - juce::Time::currentTimeMillis());
            }
        }

        if (waitMs > 0)
            packetReady.wait (waitMs);
    }
}
