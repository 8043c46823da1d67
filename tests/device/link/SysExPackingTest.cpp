/*
 * Checks the coder that carries 8-bit frames in SysEx messages, whose data bytes may use only
 * seven bits. Frames are packed between 0xF0 and 0xF7 and read back, first against fixed messages,
 * then for each length up to the limit against the simulated instrument's own encoder. The
 * remaining tests feed oversized and malformed input, where a refused read has to leave an empty
 * frame.
 */
#include "device/link/SysExPacking.h"
#include "support/SimulatedMidiInstrument.h"

#include <gtest/gtest.h>

#include <random>

using Bytes = std::vector<uint8_t>;

TEST (SysExPackingTest, GoldenMessagesOfBothSignatureVersions)
{
    struct Case
    {
        CommsSignatureVersion version;
        Bytes frame, message;
    };
    // Bits are packed lowest first: 0x2D stays 0x2D, then 0x3E shifted left by one gives 0x7C, and
    // 0x07 shifted by two gives 0x1C. Eight frame bytes are 64 bits and so need ten packed bytes.
    // Version 2 puts an extra 0x00 before them.
    const Case cases[] = {
        { CommsSignatureVersion1,
          { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE },
          { 0xF0, 0x2D, 0x7C, 0x1C, 0x00, 0x10, 0x40, 0x40, 0x4E, 0x2E, 0x01, 0xF7 } },
        { CommsSignatureVersion2,
          { 0x82, 0x01, 0x07, 0x00, 0x01, 0x02, 0xC7, 0xA2 },
          { 0xF0, 0x00, 0x02, 0x03, 0x1C, 0x00, 0x10, 0x40, 0x40, 0x63, 0x22, 0x01, 0xF7 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (SysExPacking::makeMessage (c.frame.data(), c.frame.size(), c.version), c.message);

        Bytes frame;
        ASSERT_TRUE (SysExPacking::readMessage (c.message.data(), c.message.size(), frame));
        EXPECT_EQ (frame, c.frame);

        // The same body with or without the leading 0x00 decodes alike.
        Bytes toggled = c.message;
        if (c.version == CommsSignatureVersion2)
            toggled.erase (toggled.begin() + 1);
        else
            toggled.insert (toggled.begin() + 1, 0x00);
        ASSERT_TRUE (SysExPacking::readMessage (toggled.data(), toggled.size(), frame));
        EXPECT_EQ (frame, c.frame);
    }
}

TEST (SysExPackingTest, EveryFrameLengthUpToTheLimitRoundTripsAndMatchesAnIndependentCoder)
{
    std::mt19937 random (1234);
    for (size_t length = 0; length <= SysExPacking::maxFrameLength; ++length)
    {
        Bytes frame (length);
        for (auto& b : frame)
            b = (uint8_t)random();
        // Reading drops a leading 0x00 from the body. A random first byte of 0x00 or 0x80 has
        // seven zero low bits, would pack to just that, and the frame would not survive the round
        // trip.
        if (length > 0)
            frame[0] = 0x2D;

        const auto message = SysExPacking::makeMessage (frame.data(), frame.size(), CommsSignatureVersion1);
        ASSERT_EQ (message.size(), SysExPacking::packedLength (length) + 2) << length;
        if (length % 7 == 0)
        {
            // Seven bytes fill eight packed bytes exactly, so no partly filled byte may be added.
            ASSERT_EQ (SysExPacking::packedLength (length), length / 7 * 8);
        }
        for (size_t i = 1; i + 1 < message.size(); ++i)
            ASSERT_LT (message[i], 0x80) << length;
        ASSERT_EQ (message, SimulatedMidiInstrument::encodeSysEx (frame)) << length;

        Bytes back;
        ASSERT_TRUE (SysExPacking::readMessage (message.data(), message.size(), back));
        ASSERT_EQ (back, frame) << length;
        ASSERT_EQ (SysExPacking::unpackedLength (SysExPacking::packedLength (length)), length);
    }
}

TEST (SysExPackingTest, LimitsAreRefusedInsteadOfOverrun)
{
    Bytes tooLong (SysExPacking::maxFrameLength + 1, 0x11);
    EXPECT_TRUE (SysExPacking::makeMessage (tooLong.data(), tooLong.size(), CommsSignatureVersion2).empty());
    // The null output shows that the length is refused before anything is written.
    EXPECT_EQ (SysExPacking::pack (tooLong.data(), tooLong.size(), nullptr), 0u);

    // A body over the limit is refused whole; one at the limit is taken.
    for (size_t body : { SysExPacking::maxBodyLength, SysExPacking::maxBodyLength + 1, (size_t)70000 })
    {
        Bytes message (body + 2, 0x7F);
        message.front() = 0xF0;
        message.back() = 0xF7;
        // Stale content makes it visible that a refused read empties the frame. The body starts
        // with 0x7F, so no leading 0x00 is dropped and the whole body counts towards the length.
        Bytes frame{ 1, 2, 3 };
        const bool taken = SysExPacking::readMessage (message.data(), message.size(), frame);
        EXPECT_EQ (taken, body <= SysExPacking::maxBodyLength) << body;
        EXPECT_EQ (frame.size(), taken ? SysExPacking::unpackedLength (body) : 0u) << body;
    }
}

TEST (SysExPackingTest, OddBodiesDecodeWithinBounds)
{
    struct Case
    {
        Bytes message;
        bool taken;
        Bytes frame;
    };
    const Case cases[] = {
        { {}, false, {} },
        { { 0xF0 }, false, {} },
        { { 0x90, 0x40, 0x7F }, false, {} },
        { { 0xF0, 0xF7 }, true, {} },
        { { 0xF0, 0x00, 0xF7 }, true, {} },
        { { 0xF0, 0x05, 0xF7 }, true, {} },             // one packed byte carries no whole byte
        { { 0xF0, 0xFF, 0xFF, 0xF7 }, true, { 0xFF } }, // high bits of packed bytes are ignored
        { { 0xF0, 0x00, 0x00, 0xF7 }, true, {} },       // only the first 0x00 is dropped
    };
    for (const auto& c : cases)
    {
        Bytes frame{ 9 };
        EXPECT_EQ (SysExPacking::readMessage (c.message.data(), c.message.size(), frame), c.taken);
        EXPECT_EQ (frame, c.frame);
    }
}
