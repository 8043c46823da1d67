#include "device/link/NuvraCommSerial.h"

#include "foundation/DebugLog.h"

#include <mutex>

NuvraCommSerial::NuvraCommSerial() : NuvraComm (SerialCommType), juce::Thread ("NuvraCommSerial")
{
    reader.parseCallback = [this] (const uint8_t* bytes, uint16_t count) { parser.parse (bytes, count); };
    reader.connectionErrorCallback = [this] { onConnectionError(); };
    writer.connectionErrorCallback = [this] { onConnectionError(); };
    writer.packetTimeoutCallback = [this] (uint8_t sequence)
    { setProcessingStatus (NuvraCommStatus::timedOut, sequence); };

    startThread();
}

NuvraCommSerial::~NuvraCommSerial()
{
    stopThread (5000);
    reader.stopThread (5000);
    reader.setStream (nullptr, nullptr);
    writer.stopThread (5000);
    writer.setStream (nullptr, nullptr);
    port.close();
}

void NuvraCommSerial::setPortPath (const juce::String& path)
{
    const juce::ScopedLock sl (pathLock);
    portPath = path;
}

juce::String NuvraCommSerial::getPortPath() const
{
    const juce::ScopedLock sl (pathLock);
    return portPath;
}

juce::String NuvraCommSerial::logTag() const
{
    return "NuvraCommSerial(" +
           juce::String ((juce::int64) (juce::pointer_sized_int) juce::Thread::getCurrentThreadId()) + ")";
}

void NuvraCommSerial::open()
{
    setProcessingStatus (NuvraCommStatus::openRequested, 0);
    notify();
}

void NuvraCommSerial::close()
{
    setProcessingStatus (NuvraCommStatus::closeRequested, 0);
    notify();
}

bool NuvraCommSerial::isOpen()
{
    return getCurrentStatus() == NuvraCommStatus::openingSuccess;
}

bool NuvraCommSerial::isOutputAvailable()
{
    std::lock_guard<RecursivePriorityMutex> lock (writer.outboundPacketEntry.lock);
    return ! writer.outboundPacketEntry.pending;
}

void NuvraCommSerial::write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                             CommsSignatureVersion version)
{
    if (getCurrentStatus() != NuvraCommStatus::openingSuccess)
        return;

    if ((int) length > NuvraCommPacket::maxPayloadSize)
    {
        DebugLog (logTag(), "ERROR - write refused: payload of " + juce::String (length) +
                                " bytes does not fit a frame (at most " +
                                juce::String (NuvraCommPacket::maxPayloadSize) + ")");
        return;
    }

    bool written = false, failed = false;
    {
        auto& entry = writer.outboundPacketEntry;
        std::lock_guard<RecursivePriorityMutex> lock (entry.lock);
        if (entry.pending)
            return;

        entry.packet.version = version;
        entry.packet.allocate (length);
        entry.packet.prepare (sequence, payload, length);
        entry.responseExpected = responseExpected;
        entry.responseReceived = false;
        entry.sendTime = 0;
        entry.resendCount = 0;
        entry.pending = true;

        // The first write goes out from here, so a ready frame does not wait
        // for the writer thread to wake; the writer keeps the resends and the
        // time-out, and looks at the packet well before its resend is due.
        written = writer.writePendingFrame();
        failed = ! written && entry.sendTime != 0;
    }

    if (failed)
    {
        if (writer.connectionErrorCallback)
            writer.connectionErrorCallback();
    }
    else if (! written)
        writer.packetHandedOver(); // no stream yet or any more: left to the writer
}

void NuvraCommSerial::setResponseReceived (uint8_t sequence)
{
    auto& entry = writer.outboundPacketEntry;
    std::lock_guard<RecursivePriorityMutex> lock (entry.lock);

    if (! entry.pending)
    {
        DebugLog (logTag(), "ERROR - setResponseReceived for sequence number:" + juce::String (sequence) +
                                ", but the outboundPacketEntry has already been reset");
        return;
    }

    const uint8_t pendingSequence = entry.packet.data.size() > 2 ? entry.packet.data[2] : 0;
    if (pendingSequence == sequence)
    {
        // Freed here rather than by the writer's next look, so the next
        // command can be handed over as soon as this one is complete. The
        // writer is not woken: it has nothing left to do for this packet,
        // and its wait ends before the packet's resend time would have come.
        entry.clear();
    }
    else
        DebugLog (logTag(), "ERROR - setResponseReceived sequence numbers don't match: expected: " +
                                juce::String (pendingSequence) + " , received:" + juce::String (sequence));
}

void NuvraCommSerial::onConnectionError()
{
    bool expected = false;
    if (connectionError.compare_exchange_strong (expected, true))
        close();
}

void NuvraCommSerial::run()
{
    while (! threadShouldExit())
    {
        const int request = pendingRequest.load();
        if (request == (int) NuvraCommStatus::closeRequested)
            closeLink();
        else if (request == (int) NuvraCommStatus::openRequested)
            openLink();
        else
        {
            // Woken at once by open and close requests, and by a stop request.
            wait (-1);
            continue;
        }

        // A request made while this one was being handled stays pending for the next pass.
        int handled = request;
        pendingRequest.compare_exchange_strong (handled, 0);
    }
}

void NuvraCommSerial::closeLink()
{
    setProcessingStatus (NuvraCommStatus::closing, 0);

    reader.stopThread (5000);
    reader.setStream (nullptr, nullptr);

    {
        auto& entry = writer.outboundPacketEntry;
        std::lock_guard<RecursivePriorityMutex> lock (entry.lock);
        if (entry.pending)
            entry.clear();
    }

    writer.stopThread (1000);
    writer.setStream (nullptr, nullptr);

    port.close();
    setProcessingStatus (NuvraCommStatus::closingSuccess, 0);
}

void NuvraCommSerial::openLink()
{
    setProcessingStatus (NuvraCommStatus::opening, 0);

    parser.reset();
    connectionError = false;

    bool ready = port.open (getPortPath());
    if (ready)
    {
        SerialPortConfig present;
        const auto flow = port.getConfig (present) ? present.flowControl : SerialPortConfig::FlowControlNone;
        ready = port.setConfig (
            SerialPortConfig (115200, 8, SerialPortConfig::ParityNone, SerialPortConfig::StopBitsOne, flow));
    }

    if (ready)
    {
        reader.setStream (std::make_unique<SerialPortInputStream> (port), &port);
        writer.setStream (std::make_unique<SerialPortOutputStream> (port), &port);
        // Reported before the workers start, so a connection error they find at
        // once is reported after the success, as a close of an open link.
        setProcessingStatus (NuvraCommStatus::openingSuccess, 0);
        reader.startThread();
        writer.startThread();
    }
    else
    {
        port.close();
        setProcessingStatus (NuvraCommStatus::openingFailure, 0);
    }
}
