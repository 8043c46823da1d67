/*
 * Feeds byte streams to the parser and compares the frames it delivers with those expected. Valid
 * input comes from NuvraCommPacket, so sender and receiver are checked against each other; damaged
 * input is made by altering or hand-building such frames. Receiver gathers what the callback
 * delivers, and its feed() cuts a stream into blocks, because parser state has to survive from one
 * parse() call to the next.
 */
#include "device/link/NuvraCommParser.h"
#include "device/link/NuvraCommPacket.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

struct Frame
{
    Bytes payload;
    uint8_t sequence;
    bool operator== (const Frame& other) const { return payload == other.payload && sequence == other.sequence; }
};

Bytes frame (CommsSignatureVersion version, uint8_t sequence, const Bytes& payload)
{
    NuvraCommPacket packet;
    packet.version = version;
    packet.allocate ((uint16_t) payload.size());
    packet.prepare (sequence, payload.data(), (uint16_t) payload.size());
    return packet.data;
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** A parser whose delivered frames are collected. */
struct Receiver
{
    // The callback captures this, so a Receiver must not be copied or moved: the copy's parser
    // would still append to the original's frames.
    Receiver()
    {
        parser.frameCallback = [this] (const uint8_t* data, uint16_t length, uint8_t sequence) {
            frames.push_back ({ Bytes (data, data + length), sequence });
        };
    }

    // chunk must be above 0, or the loop never advances, and at most 65535, the largest length
    // that fits the cast.
    void feed (const Bytes& bytes, size_t chunk)
    {
        for (size_t i = 0; i < bytes.size(); i += chunk)
            parser.parse (bytes.data() + i, (uint16_t) std::min (chunk, bytes.size() - i));
    }

    NuvraCommParser parser;
    std::vector<Frame> frames;
};

const Bytes one = { 0x02 };
const Bytes ack = { 0x01, 0x00, 0x00 };

// Flips one bit, so the byte is sure to differ; index must lie inside the frame. In v1, index 5 is
// the payload byte, turning 0x02 into 0x42 while the CRC stays as it was.
Bytes corrupted (Bytes b, size_t index)
{
    b[index] ^= 0x40;
    return b;
}

// Builds a version 1 header whose announced length needn't match the bytes that follow, and adds
// no CRC. The zero filler can't be mistaken for a signature.
Bytes withLength (uint16_t announced, size_t payloadBytes)
{
    Bytes b (5 + payloadBytes, 0x00);
    b[0] = 0x2D;
    b[1] = 0x3E;
    b[2] = 0x05;
    b[3] = (uint8_t) (announced >> 8);
    b[4] = (uint8_t) announced;
    return b;
}
} // namespace

TEST (NuvraCommParserTest, StreamsAreReadByteByByteInBlocksAndThroughNoise)
{
    const Bytes v1 = frame (CommsSignatureVersion1, 7, one);
    const Bytes v2 = frame (CommsSignatureVersion2, 9, ack);
    ASSERT_EQ (v1, (Bytes { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE }));
    ASSERT_EQ (v2.size(), 10u);

    Bytes big (1024);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (uint8_t) i;

    struct Row
    {
        const char* what;
        Bytes stream;
        std::vector<Frame> expected;
    };
    // After 82 82 the parser doesn't take the second 82 as a new start, so that frame is lost, but
    // the next one is read. The oversized rows show that a length above 1024 is given up early:
    // waiting for 1025 bytes plus a CRC would swallow the first two bytes of the following frame.
    const Row rows[] = {
        { "version 1", v1, { { one, 7 } } },
        { "version 2", v2, { { ack, 9 } } },
        { "two frames", v1 + v2, { { one, 7 }, { ack, 9 } } },
        { "garbage before", Bytes { 0x00, 0xFF, 0x3E, 0x01, 0x07 } + v1, { { one, 7 } } },
        { "wrong second signature byte", Bytes { 0x2D, 0x01 } + v2, { { ack, 9 } } },
        { "82 82 01 loses the frame", Bytes { 0x82 } + v2, {} },
        { "82 82 01 then a frame", Bytes { 0x82 } + v2 + v1, { { one, 7 } } },
        { "zero length then a frame", frame (CommsSignatureVersion1, 3, {}) + v2, { { ack, 9 } } },
        { "bad crc then a frame", corrupted (v1, 5) + v2, { { ack, 9 } } },
        { "bad crc byte then a frame", corrupted (v2, 9) + v1, { { one, 7 } } },
        { "payload of exactly 1024 bytes", frame (CommsSignatureVersion2, 1, big), { { big, 1 } } },
        { "announced 1025 bytes then a frame", withLength (1025, 1025) + v2, { { ack, 9 } } },
        { "announced 65535 bytes then a frame", withLength (65535, 3000) + v1, { { one, 7 } } },
    };

    // Each row must give the same frames whether it arrives in single bytes, in small blocks that
    // cut through headers and CRCs, or in one piece.
    for (size_t chunk : { (size_t) 1, (size_t) 3, (size_t) 1000, (size_t) 65535 })
    {
        for (const auto& row : rows)
        {
            Receiver r;
            r.feed (row.stream, chunk);
            EXPECT_EQ (r.frames, row.expected) << row.what << ", chunk " << chunk;
        }
    }
}

TEST (NuvraCommParserTest, FrameSplitAcrossCallsIsDeliveredOnceAfterItsLastByte)
{
    const Bytes v2 = frame (CommsSignatureVersion2, 200, { 1, 2, 3, 4, 5 });
    Receiver r;
    for (size_t i = 0; i + 1 < v2.size(); ++i)
    {
        r.parser.parse (&v2[i], 1);
        ASSERT_TRUE (r.frames.empty()) << i;
    }
    r.parser.parse (&v2.back(), 1);
    // An empty call must neither read the null pointer nor deliver the finished frame again.
    r.parser.parse (nullptr, 0);
    EXPECT_EQ (r.frames, (std::vector<Frame> { { { 1, 2, 3, 4, 5 }, 200 } }));
}

TEST (NuvraCommParserTest, ResetDropsAFrameInProgressAndNoCallbackDropsFrames)
{
    const Bytes v1 = frame (CommsSignatureVersion1, 7, one);
    Receiver r;
    // Four bytes end in the middle of the length field. After the reset the remaining 01 02 9D AE
    // contain no signature, so they are passed over as noise.
    r.parser.parse (v1.data(), 4);
    r.parser.reset();
    r.parser.parse (v1.data() + 4, (uint16_t) (v1.size() - 4));
    EXPECT_TRUE (r.frames.empty());

    NuvraCommParser silent;
    silent.parse (v1.data(), (uint16_t) v1.size());
    // The same receiver then reads a whole frame, which shows that reset() and the stray bytes
    // leave it usable.
    r.feed (v1, 1);
    EXPECT_EQ (r.frames.size(), 1u);
}
