/*
 * Compares three ways of computing one CRC-16: byte steps, a whole buffer and a file. The byte
 * steps are the reference for the other two, and are themselves tied to the standard check value
 * for "123456789".
 */
#include "foundation/Crc16.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (Crc16Test, CheckValueAndByteByByteSteps)
{
    Crc16 fresh;
    EXPECT_EQ (fresh.getValue(), 0);

    Crc16 crc;
    uint16_t last = 0;
    for (char c : std::string ("123456789"))
        last = crc.update ((uint8_t) c);
    EXPECT_EQ (last, 0xBB3D);
    EXPECT_EQ (crc.getValue(), 0xBB3D);

    const uint8_t digits[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (Crc16Step::compute (digits, sizeof (digits)), 0xBB3D);
}

TEST (Crc16Test, UpdateBufferFeedsAWholeFileAndNothingElse)
{
    TemporaryHome home;
    const auto dir = home.getFolder();
    juce::MemoryBlock data;
    // Appends one byte of the counter, so on a little-endian machine the values run from 0 to 255
    // and start over at 256.
    for (int i = 0; i < 5000; ++i)
        data.append (&i, 1);
    ASSERT_TRUE (dir.getChildFile ("data.bin").replaceWithData (data.getData(), data.getSize()));
    ASSERT_TRUE (dir.getChildFile ("empty.bin").create());

    Crc16 expected;
    for (size_t i = 0; i < data.getSize(); ++i)
        expected.update ((uint8_t) data[i]);

    Crc16 fromFile;
    EXPECT_EQ (fromFile.updateBuffer (dir.getChildFile ("data.bin")), expected.getValue());

    for (const char* unchanged : { "empty.bin", "missing.bin", "" })
    {
        Crc16 crc;
        // Moves the value off its initial 0, so a reset would not pass for unchanged.
        crc.update ((uint8_t) 0x42);
        const auto before = crc.getValue();
        EXPECT_EQ (crc.updateBuffer (dir.getChildFile (unchanged)), before) << unchanged;
    }
}

TEST (Crc16Test, WholeBufferEqualsByteStepsAtEveryLengthAndStart)
{
    juce::Random random (16);
    std::vector<uint8_t> data (300);
    for (auto& b : data)
        b = (uint8_t) random.nextInt (256);
    // Odd starts shift the data's alignment. Length 0 must return the seed 0x1234, and the longest
    // run from start 5 is 295 bytes.
    for (size_t start : { 0, 1, 5 })
        for (size_t length = 0; length + start <= data.size(); ++length)
        {
            uint16_t stepped = 0x1234;
            for (size_t i = 0; i < length; ++i)
                stepped = Crc16Step::step (stepped, data[start + i]);
            ASSERT_EQ (Crc16Step::compute (data.data() + start, length, 0x1234), stepped) << start << " " << length;
        }
}
