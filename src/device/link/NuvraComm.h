#pragma once

#include "device/link/CommsSignatureVersion.h"
#include "device/link/NuvraCommParser.h"
#include "device/link/NuvraCommStatus.h"
#include "foundation/CommType.h"
#include "foundation/RecursivePriorityMutex.h"

#include <atomic>
#include <cstdint>
#include <functional>

/** Abstract link to the instrument. Holds what the serial and the MIDI
    transports share: the link kind, the status and packet callbacks, the
    frame parser fed by the transport's receiving thread, the outgoing
    sequence counter (advanced by the owner) and the ordered status reports. */
class NuvraComm
{
public:
    /** (status, detail); runs on the reporting thread. */
    using StatusCallback = std::function<void (NuvraCommStatus, uint16_t)>;

    /** (payload, payload length, sequence byte); the payload is valid only
        during the call. */
    using PacketCallback = std::function<void (const uint8_t*, uint16_t, uint8_t)>;

    explicit NuvraComm (CommType type);
    virtual ~NuvraComm() = default;

    /** Asks the transport to open its link; the outcome arrives as a status. */
    virtual void open() = 0;
    virtual bool isOpen() = 0;
    /** Asks the transport to close its link; the outcome arrives as a status. */
    virtual void close() = 0;
    /** Drops whatever the transport waits for. */
    virtual void reset() {}
    /** True when a new payload can be written. */
    virtual bool isOutputAvailable() = 0;
    /** The acknowledgement for this sequence byte has arrived. */
    virtual void setResponseReceived (uint8_t sequence) = 0;
    /** Frames the payload and sends it. */
    virtual void write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                        CommsSignatureVersion version) = 0;

    /** Reports a status through the status callback and stores it. A status
        equal to the pending request is swallowed. */
    void setProcessingStatus (NuvraCommStatus status, uint16_t detail);

    CommType getCommType() const { return commType; }

    /** Install both callbacks before the link is first opened. */
    void setStatusCallback (StatusCallback callback) { statusCallback = std::move (callback); }
    void setPacketCallback (PacketCallback callback) { packetCallback = std::move (callback); }

    NuvraCommStatus getCurrentStatus() const { return (NuvraCommStatus) currentStatus.load(); }
    NuvraCommStatus getPendingRequest() const { return (NuvraCommStatus) pendingRequest.load(); }

    NuvraCommParser& getParser() { return parser; }

    /** Sequence byte of the next outgoing payload; read and advanced only by
        the owner, so each transport counts separately. */
    uint8_t sequenceNumber = 0;

protected:
    /** Hands a received frame on to the packet callback, when one is set. */
    void deliverPacket (const uint8_t* payload, uint16_t length, uint8_t sequence);

    const CommType commType;
    StatusCallback statusCallback;
    PacketCallback packetCallback;
    NuvraCommParser parser;
    std::atomic<int> currentStatus { 0 };
    std::atomic<int> pendingRequest { 0 };
    RecursivePriorityMutex statusLock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraComm)
};
