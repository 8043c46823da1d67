#include "device/link/NuvraCommSerialPortOutput.h"

#include <mutex>

void NuvraCommSerialPortOutput::PacketEntry::clear()
{
    packet.data.clear();
    packet.data.shrink_to_fit();
    packet.size = 0;
    packet.version = CommsSignatureVersion1;
    pending = false;
    responseExpected = false;
    responseReceived = false;
    sendTime = 0;
    resendCount = 0;
}

NuvraCommSerialPortOutput::NuvraCommSerialPortOutput() : juce::Thread ("NuvraCommSerialPortOutput") {}

NuvraCommSerialPortOutput::~NuvraCommSerialPortOutput()
{
    stopThread (5000);
    outputStream.reset();
}

void NuvraCommSerialPortOutput::setStream (std::unique_ptr<SerialPortOutputStream> stream, SerialPort* port)
{
    outputStream = std::move (stream);
    serialPort = port;
}

void NuvraCommSerialPortOutput::run()
{
    int idleCount = 0;

    while (! threadShouldExit())
    {
        if (serialPort == nullptr || outputStream == nullptr || serialPort->isClosed())
        {
            if (connectionErrorCallback)
                connectionErrorCallback();
            return;
        }

        {
            std::unique_lock<RecursivePriorityMutex> lock (outboundPacketEntry.lock);
            auto& entry = outboundPacketEntry;

            if (! entry.pending)
            {
                ++idleCount;
            }
            else
            {
                const auto now = juce::Time::currentTimeMillis();
                if (entry.sendTime == 0)
                {
                    entry.sendTime = now;
                    if (! outputStream->write (entry.packet.data.data(), entry.packet.size))
                    {
                        lock.unlock();
                        if (connectionErrorCallback)
                            connectionErrorCallback();
                        return;
                    }
                    if (! entry.responseExpected)
                        entry.clear();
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
                idleCount = 0;
            }
        }

        if (idleCount >= 3)
            packetReady.wait (1);
    }
}
