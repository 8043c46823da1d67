/*
 * Drives the status and receive paths of NuvraComm with no transport beneath it. Statuses go in
 * through setProcessingStatus(), and the tests compare what is stored with what the status
 * callback hears, because the two differ for repeats and timeouts. Bytes go straight to the
 * parser, and a complete frame comes out through the packet callback once one is set.
 */
#include "device/link/NuvraComm.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The base alone, with empty transport operations. */
struct BareComm : NuvraComm
{
    BareComm() : NuvraComm (SerialCommType) {}
    void open() override {}
    bool isOpen() override { return getCurrentStatus() == NuvraCommStatus::openingSuccess; }
    void close() override {}
    bool isOutputAvailable() override { return true; }
    void setResponseReceived (uint8_t) override {}
    void write (const uint8_t*, uint16_t, uint8_t, bool, CommsSignatureVersion) override {}
    void clearPending() { pendingRequest = 0; }
};

using S = NuvraCommStatus;
} // namespace

TEST (NuvraCommTest, ReportsStoreStatusesAndSwallowTheRepeatedPendingRequest)
{
    BareComm comm;
    std::vector<std::pair<S, uint16_t>> reported;
    comm.setStatusCallback ([&] (S s, uint16_t d) { reported.push_back ({ s, d }); });

    comm.setProcessingStatus (S::openRequested, 0);
    comm.setProcessingStatus (S::openRequested, 7); // swallowed despite another detail
    EXPECT_EQ (comm.getPendingRequest(), S::openRequested);
    comm.setProcessingStatus (S::opening, 0);
    comm.setProcessingStatus (S::openingSuccess, 0);
    comm.clearPending();
    EXPECT_TRUE (comm.isOpen());

    // A timeout is reported with its detail but not stored, so a link that was open still counts
    // as open.
    comm.setProcessingStatus (S::timedOut, 42);
    EXPECT_TRUE (comm.isOpen());
    EXPECT_EQ (comm.getCurrentStatus(), S::openingSuccess);

    comm.setProcessingStatus (S::closeRequested, 0);
    comm.setProcessingStatus (S::closeRequested, 0);
    EXPECT_EQ (comm.getCurrentStatus(), S::closeRequested);

    // Seven calls leave five entries: the second openRequested and the second closeRequested are
    // missing.
    const std::vector<std::pair<S, uint16_t>> expected{ { S::openRequested, 0 },
                                                        { S::opening, 0 },
                                                        { S::openingSuccess, 0 },
                                                        { S::timedOut, 42 },
                                                        { S::closeRequested, 0 } };
    EXPECT_EQ (reported, expected);
}

TEST (NuvraCommTest, StatusesAreStoredWithoutCallbackAndFramesReachThePacketCallback)
{
    BareComm comm;
    comm.setProcessingStatus (S::opening, 0);
    EXPECT_EQ (comm.getCurrentStatus(), S::opening);
    EXPECT_EQ (comm.getCommType(), SerialCommType);

    const uint8_t frame[] = { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE };
    comm.getParser().parse (frame, sizeof (frame)); // no packet callback: dropped quietly

    std::vector<uint8_t> payload;
    // No uint8_t can be -1, so this value surviving would show that the callback never ran.
    int sequence = -1;
    comm.setPacketCallback (
        [&] (const uint8_t* p, uint16_t n, uint8_t s)
        {
            payload.assign (p, p + n);
            sequence = s;
        });
    // The dropped frame must have left the parser ready for another. The third byte, 0x07, comes
    // back as the sequence and 0x02 as the only payload byte.
    comm.getParser().parse (frame, sizeof (frame));
    EXPECT_EQ (payload, std::vector<uint8_t>{ 0x02 });
    EXPECT_EQ (sequence, 7);
}
