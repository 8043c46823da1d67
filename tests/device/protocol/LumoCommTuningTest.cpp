#include "device/protocol/LumoComm.h"

#include <gtest/gtest.h>

TEST (LumoCommTuningTest, TuningTextsBecomeOneByteperNote)
{
    using Bytes = std::vector<juce::uint8>;
    const std::pair<const char*, Bytes> cases[] = {
        { "48, 50, 52, 53, 55, 57, 59, 60", { 0x30, 0x32, 0x34, 0x35, 0x37, 0x39, 0x3B, 0x3C } },
        { "1,2,3,4,5,6,7,8", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "", {} },
        { "1,,2", { 1, 0, 2 } },
        { "1,2,", { 1, 2, 0 } },
        { "300", { 0x2C } },
        { "-1", { 0xFF } },
        { "x5", { 0 } },
        { " +7c", { 7 } },
        { "1,2,3,4,5,6,7,8,9", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "99999999999", { 0xFF } }, // too large for an integer: read as the largest one
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ (bytes, LumoComm::tuningBytes (text)) << text;
}

TEST (LumoCommTuningTest, EachPartHasItsDefaultTuning)
{
    EXPECT_EQ ("36, 38, 42, 49, 43, 45, 70, 51", LumoComm::getDefaultTuning (LumoMode::Drums));
    EXPECT_EQ ("48, 50, 52, 53, 55, 57, 59, 60", LumoComm::getDefaultTuning (LumoMode::Bass));
    EXPECT_EQ ("48, 50, 52, 53, 55, 57, 59, 60", LumoComm::getDefaultTuning (LumoMode::Chords));
    EXPECT_EQ ("60, 62, 64, 67, 69, 72, 74, 76", LumoComm::getDefaultTuning (LumoMode::Lead));
    EXPECT_EQ ("", LumoComm::getDefaultTuning (LumoMode::Mixer));
}
