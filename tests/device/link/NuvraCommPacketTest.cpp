/*
 * Pins down the bytes that NuvraCommPacket builds: two signature bytes, the sequence, a two-byte
 * length, the payload and a two-byte CRC. A test sets the version, lets allocate() size the buffer
 * and then has prepare() fill it. The version must be set before prepare(), as it selects the
 * signature and thereby changes the CRC.
 */
#include "device/link/NuvraCommPacket.h"
#include "foundation/Crc16Step.h"

#include <gtest/gtest.h>

TEST (NuvraCommPacketTest, GoldenFramesOfBothSignatureVersions)
{
    struct Row
    {
        CommsSignatureVersion version;
        std::vector<uint8_t> expected;
    };
    // Values outside the two known versions produce the version 1 frame.
    const Row rows[] = {
        { CommsSignatureVersion1, { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE } },
        { CommsSignatureVersion2, { 0x82, 0x01, 0x07, 0x00, 0x01, 0x02, 0xC7, 0xA2 } },
        { (CommsSignatureVersion) 0, { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE } },
        { (CommsSignatureVersion) 3, { 0x2D, 0x3E, 0x07, 0x00, 0x01, 0x02, 0x9D, 0xAE } },
    };
    const uint8_t payload[] = { 0x02 };
    for (const auto& row : rows)
    {
        NuvraCommPacket packet;
        packet.version = row.version;
        packet.allocate (1);
        EXPECT_EQ (packet.size, 8);
        packet.prepare (7, payload, 1);
        EXPECT_EQ (packet.data, row.expected) << (int) row.version;
    }
}

TEST (NuvraCommPacketTest, LengthIsBigEndianAndTheCrcCoversEverythingBeforeIt)
{
    // The lengths sit on both sides of the byte boundary: 255 is stored as 00 FF, 256 as 01 00 and
    // 3000 as 0B B8. Length 0 checks a frame of just seven bytes.
    for (uint16_t length : { (uint16_t) 0, (uint16_t) 255, (uint16_t) 256, (uint16_t) 1024, (uint16_t) 3000 })
    {
        std::vector<uint8_t> payload (length);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = (uint8_t) (i * 7 + 3);

        NuvraCommPacket packet;
        packet.version = CommsSignatureVersion2;
        packet.allocate (length);
        packet.prepare (254, payload.data(), length);

        ASSERT_EQ (packet.data.size(), (size_t) length + 7);
        EXPECT_EQ (packet.data[2], 254);
        EXPECT_EQ (packet.data[3], length >> 8);
        EXPECT_EQ (packet.data[4], length & 0xFF);
        EXPECT_TRUE (std::equal (payload.begin(), payload.end(), packet.data.begin() + 5));
        const auto crc = Crc16Step::compute (packet.data.data(), (size_t) length + 5);
        EXPECT_EQ (packet.data[5 + length], crc >> 8) << length;
        EXPECT_EQ (packet.data[6 + length], crc & 0xFF) << length;
    }
}

TEST (NuvraCommPacketTest, PrepareIntoATooSmallBufferStillWritesAWholeFrame)
{
    NuvraCommPacket packet;
    packet.allocate (1);
    const uint8_t payload[] = { 1, 2, 3, 4 };
    // allocate (1) made room for 8 bytes, but four payload bytes need 4 + 7 = 11, so prepare() has
    // to enlarge the buffer and update size too.
    packet.prepare (1, payload, 4);
    ASSERT_EQ (packet.data.size(), 11u);
    EXPECT_EQ (packet.size, 11);
    EXPECT_EQ (packet.data[4], 4);
}
