/*
 * Checks the translation between a modifier's base64 text and its named fields. Most tests build a
 * 177-byte record, set chosen offsets, encode it and decode it into a layer, then compare fields
 * or encode again. Together they fix the byte layout, the signedness of fields, the rules for
 * counting slots in use, and the difference between short records, which are filled with zeros,
 * and refused ones, which log an error and leave defaults.
 */
#include "content/records/ModifierTranslationLayer.h"

#include "content/records/Base64Block.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Layer = ModifierTranslationLayer;

std::vector<juce::uint8> zeroRecord()
{
    return std::vector<juce::uint8> ((size_t) Layer::recordSize, 0);
}

juce::String textOf (const std::vector<juce::uint8>& bytes)
{
    return Base64Block::encode (bytes.data(), bytes.size());
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so cannot be used in a
// function that returns one.
Layer decoded (const std::vector<juce::uint8>& bytes)
{
    Layer layer;
    EXPECT_TRUE (layer.decode (textOf (bytes)));
    return layer;
}

TEST (ModifierTranslationLayerTest, RandomRecordsRoundTripByteForByte)
{
    // The fixed seed gives the same records on every run, so a failing index can be reproduced.
    juce::Random random (0x5eed);
    for (int n = 0; n < 200; ++n)
    {
        auto bytes = zeroRecord();
        for (auto& b : bytes)
            b = (juce::uint8) random.nextInt (256);
        const auto text = textOf (bytes);
        ASSERT_EQ (text.length(), 236);
        // 177 is a multiple of three, so a full record encodes to 59 * 4 = 236 characters without
        // padding.
        ASSERT_FALSE (text.containsChar ('='));

        Layer layer;
        ASSERT_TRUE (layer.decode (text));
        // With arbitrary values in each byte, this fails if decoding clamps, normalises or drops
        // anything, including bytes that have no named meaning here.
        EXPECT_EQ (layer.encode(), text) << n;
    }
}

TEST (ModifierTranslationLayerTest, FieldsComeFromTheirOffsets)
{
    auto bytes = zeroRecord();
    bytes[0] = 0xfe;                    // type code -2
    bytes[1] = 3;                       // chain
    bytes[2] = 4;                       // priority
    bytes[6] = 0x80;                    // last metric-source code -128
    bytes[10] = 200;                    // last metric-source length
    bytes[18] = 0xff;                   // last kept signed value -1
    bytes[26] = 9;                      // second number of the last modifier reference
    bytes[27] = 11;                     // events input from a modifier
    bytes[30] = 5;                      // second number of that reference
    // The low byte comes first: 0x00, 0xfc is 0xfc00, or 64512, which as a signed 16-bit number is
    // 64512 - 65536 = -1024.
    bytes[37] = 0x00, bytes[38] = 0xfc; // last gain -1024
    bytes[43] = 7;                      // first metric-out curve
    bytes[47] = 0x00, bytes[48] = 0x02; // events-in gain 512
    bytes[50] = 0xf9;                   // first major chord value -7
    bytes[113] = 12;                    // last minor chord value
    bytes[176] = 0xaa;                  // last kept byte

    const auto layer = decoded (bytes);
    EXPECT_EQ (layer.modifierTypeCode, -2);
    EXPECT_EQ (layer.chainIndex, 3);
    EXPECT_EQ (layer.prioIndex, 4);
    EXPECT_EQ (layer.metricSourceCode[3], -128);
    // The same kind of high byte reads as 200 here but as a negative number in the source code
    // field, so lengths are unsigned and codes signed.
    EXPECT_EQ (layer.metricSourceLength[3], 200);
    EXPECT_EQ (layer.metricSourceKept[3], -1);
    EXPECT_EQ (layer.metricSourceModifierRef[3][1], 9);
    EXPECT_EQ (layer.eventsInSourceCode, 11);
    EXPECT_EQ (layer.eventsInModifierRef[1], 5);
    EXPECT_EQ (layer.metricSourceGain[3], -1024);
    EXPECT_EQ (layer.metricSourceGain[0], 0);
    EXPECT_EQ (layer.metricOutCurve[0], 7);
    EXPECT_EQ (layer.eventsInGain, 512);
    EXPECT_EQ (layer.getMajorChordValue (0, 0), -7);
    // Offsets 50 to 113 span 64 bytes, which fits eight major and eight minor chords of four
    // values each.
    EXPECT_EQ (layer.getMinorChordValue (7, 3), 12);
    EXPECT_EQ (layer.tail[Layer::tailSize - 1], 0xaa);
}

TEST (ModifierTranslationLayerTest, GainBytesReadAsSigned1024ths)
{
    // A stored 1024 stands for a gain of 1.0, so 512 is one half and 32767 is just under 32.
    const std::pair<std::pair<juce::uint8, juce::uint8>, int> cases[] = {
        { { 0x00, 0x04 }, 1024 },
        { { 0x00, 0x02 }, 512 },
        { { 0x00, 0xfc }, -1024 },
        { { 0xff, 0x7f }, 32767 },
    };
    for (const auto& [gainBytes, value] : cases)
    {
        auto bytes = zeroRecord();
        // The same pair goes into the first source gain and the events-in gain, to show that both
        // are read alike.
        bytes[31] = gainBytes.first;
        bytes[32] = gainBytes.second;
        bytes[47] = gainBytes.first;
        bytes[48] = gainBytes.second;
        const auto layer = decoded (bytes);
        EXPECT_EQ (layer.metricSourceGain[0], value);
        EXPECT_EQ (layer.eventsInGain, value);
    }
}

TEST (ModifierTranslationLayerTest, SlotsInUseAndSourceKinds)
{
    struct Case
    {
        juce::int8 codes[4];
        int inUse;
        int kinds[4];
    };
    // Slots count as used up to the first zero code: 17, 9, 0, 1 gives 2, and the 1 after the gap
    // is not counted. Kinds are still worked out for every slot. Codes of unknown kind, such as 42
    // or -1, count as used because they are not zero.
    const Case cases[] = {
        { { 17, 9, 0, 1 }, 2, { 0, 1, 4, 2 } },
        { { 1, 43, 44, 46 }, 4, { 2, 3, 3, 3 } },
        { { 0, 17, 9, 1 }, 0, { 4, 0, 1, 2 } },
        { { 42, 47, -1, 45 }, 4, { 4, 4, 4, 3 } },
    };
    for (const auto& c : cases)
    {
        auto bytes = zeroRecord();
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (3 + i)] = (juce::uint8) c.codes[i];
        const auto layer = decoded (bytes);
        EXPECT_EQ (layer.getNumMetricSourcesInUse(), c.inUse);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (layer.getModifierMetricSourceAbstract (i), c.kinds[i]) << i;
    }

    auto bytes = zeroRecord();
    bytes[3] = 43, bytes[4] = 44, bytes[5] = 46;
    const auto layer = decoded (bytes);
    // The output number is the code minus 43, so codes 43, 44 and 46 give 0, 1 and 3.
    EXPECT_EQ (layer.getMetricSourceOutputNumber (0), 0);
    EXPECT_EQ (layer.getMetricSourceOutputNumber (1), 1);
    EXPECT_EQ (layer.getMetricSourceOutputNumber (2), 3);
    // Slot numbers outside 0 to 3 are answered with unknownSource instead of reading beyond the
    // array.
    EXPECT_EQ (layer.getModifierMetricSourceAbstract (4), Layer::unknownSource);
    EXPECT_EQ (layer.getModifierMetricSourceAbstract (-1), Layer::unknownSource);
}

TEST (ModifierTranslationLayerTest, MetricOutSlotsInUse)
{
    // The length decides whether a slot is in use, and a zero in the first slot hides the second:
    // 0, 5 counts as 0.
    const std::pair<std::pair<int, int>, int> cases[] = {
        { { 0, 5 }, 0 }, { { 5, 0 }, 1 }, { { 5, 3 }, 2 }, { { 0, 0 }, 0 }
    };
    for (const auto& [lengths, inUse] : cases)
    {
        auto bytes = zeroRecord();
        bytes[39] = (juce::uint8) lengths.first;
        bytes[40] = (juce::uint8) lengths.second;
        EXPECT_EQ (decoded (bytes).getNumMetricOutsInUse(), inUse);
    }
}

TEST (ModifierTranslationLayerTest, ShortRecordsAreZeroFilledAndBadTextIsRefused)
{
    // Multiplying by 7 gives 177 different bytes, so shifted data is noticed. The last byte is 176
    // * 7 + 1 = 1233, stored as 209, so replacing it with zero shows up as well.
    auto full = zeroRecord();
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = (juce::uint8) (i * 7 + 1);
    const auto fullText = textOf (full);

    struct Case
    {
        const char* what;
        juce::String text;
        int validBytes; // -1: refused
    };
    const Case cases[] = {
        { "empty", "", 0 },
        { "one byte", textOf ({ full[0] }), 1 },
        { "one byte short", textOf (std::vector<juce::uint8> (full.begin(), full.end() - 1)), 176 },
        { "full", fullText, 177 },
        { "one byte long",
          textOf (
              [&]
              {
                  // 178 bytes is one more than a record, and the whole text is refused rather than
                  // cut to size.
                  auto v = full;
                  v.push_back (9);
                  return v;
              }()),
          -1 },
        { "bad character", fullText.substring (0, 100) + "!" + fullText.substring (101), -1 },
        { "cut group", fullText.substring (0, 235), -1 },
    };

    for (const auto& c : cases)
    {
        LogLineRecorder log;
        Layer layer;
        layer.eventsOutCurve = 99; // a refused decode must not leave earlier values behind
        const auto accepted = layer.decode (c.text);
        EXPECT_EQ (accepted, c.validBytes >= 0) << c.what;
        EXPECT_EQ (log.count ("ERROR --- "), c.validBytes >= 0 ? 0 : 1) << c.what;

        // An accepted text, even an empty one, gives its own bytes followed by zeros, so missing
        // gains become 0. A refused text gives the layer's defaults, where gains are 1.0.
        auto expected = zeroRecord();
        if (c.validBytes >= 0)
            std::copy (full.begin(), full.begin() + c.validBytes, expected.begin());
        else
            for (size_t gainHighByte : { 32, 34, 36, 38, 48 })
                expected[gainHighByte] = 0x04; // the defaults: every gain 1.0
        EXPECT_EQ (layer.encode(), textOf (expected)) << c.what;
    }
}
} // namespace
