/*
 * Checks the translation between a seeker's Base64 text and the fields of its 28-byte record. Text
 * goes through decode into the fields, and encode writes the fields back, so most tests compare
 * the re-encoded text with expected bytes. Which bytes survive the trip depends on the type code
 * in byte 0. Further tests set the code fields directly and check the enum values looked up from
 * them, and the last one covers short, overlong and unreadable text.
 */
#include "content/records/SeekerTranslationLayer.h"

#include "content/records/Base64Block.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Layer = SeekerTranslationLayer;

// Ignores the result of decode, so it suits texts known to be good. The bytes are copied out
// before the block that owns them goes away.
std::vector<juce::uint8> bytesOf (const juce::String& text)
{
    juce::MemoryBlock block;
    Base64Block::decode (text, block);
    return std::vector<juce::uint8> ((const juce::uint8*) block.getData(),
                                     (const juce::uint8*) block.getData() + block.getSize());
}

juce::String textOf (const std::vector<juce::uint8>& bytes)
{
    return Base64Block::encode (bytes.data(), bytes.size());
}

TEST (SeekerTranslationLayerTest, DecodesTheExampleSeekers)
{
    struct Case
    {
        const char* text;
        int type, source, length, byte6, maxRate, rule, trigger;
        bool flags[3];
        int word14, word16, inMin, inMax, outMin, outMax, byte27;
    };
    // Two-byte values are stored low byte first, and the range limits are signed. In the second
    // text, bytes 16 and 17 are 4C 1D, giving 0x1D4C = 7500, and bytes 18 and 19 are 01 80, giving
    // 0x8001 = -32767.
    const Case cases[] = {
        { "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==",
          0,
          1,
          8,
          0,
          0,
          0,
          0,
          { false, false, false },
          0,
          0,
          0,
          32767,
          0,
          127,
          0 },
        { "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==",
          1,
          25,
          8,
          128,
          20,
          3,
          1,
          { true, true, false },
          8192,
          7500,
          -32767,
          32767,
          8147,
          8237,
          0 },
        { "ASkAAAEAAjIAAgAAAQEAAAAAAAD/fwAAfwAABA==",
          1,
          41,
          1,
          2,
          50,
          2,
          0,
          { false, true, true },
          0,
          0,
          0,
          32767,
          0,
          127,
          4 },
    };
    for (const auto& c : cases)
    {
        Layer s;
        ASSERT_TRUE (s.decode (c.text)) << c.text;
        EXPECT_EQ (s.seekerTypeCode, c.type);
        EXPECT_EQ (s.sourceCode, c.source);
        EXPECT_EQ (s.inputLength, c.length);
        EXPECT_EQ (s.noteOffsetOrController, c.byte6);
        EXPECT_EQ (s.maxRate, c.maxRate);
        EXPECT_EQ (s.triggerRuleCode, c.rule);
        EXPECT_EQ (s.triggerSourceCode, c.trigger);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (s.controllerFlags[i], c.flags[i]) << c.text << " flag " << i;
        EXPECT_EQ (s.keptWord14, c.word14);
        EXPECT_EQ (s.keptWord16, c.word16);
        EXPECT_EQ (s.inMin, c.inMin);
        EXPECT_EQ (s.inMax, c.inMax);
        EXPECT_EQ (s.outMin, c.outMin);
        EXPECT_EQ (s.outMax, c.outMax);
        EXPECT_EQ (s.keptByte27, c.byte27);
        // The round trip must give back the same text, so the kept words and byte 27 have to be
        // written out as they were read.
        EXPECT_EQ (s.encode(), c.text);
    }
}

TEST (SeekerTranslationLayerTest, RandomRecordsReEncodeByTheirTypeRules)
{
    // A fixed seed gives the same 300 records on each run, so a failure can be repeated.
    juce::Random random (0xc0de);
    for (int n = 0; n < 300; ++n)
    {
        std::vector<juce::uint8> bytes ((size_t) Layer::recordSize);
        for (auto& b : bytes)
            b = (juce::uint8) random.nextInt (256);
        // Types 0 and 1 have rules of their own but would each turn up about once in 256 random
        // bytes, so two thirds of the records are forced to them.
        bytes[0] = (juce::uint8) (n % 3 == 2 ? random.nextInt (256) : n % 3); // note, controller, anything

        const auto text = textOf (bytes);
        // 28 bytes are nine groups of three plus one byte over: ten groups of four characters, the
        // last padded with "==".
        ASSERT_EQ (text.length(), 40);
        ASSERT_TRUE (text.endsWith ("=="));

        auto expected = bytes;
        // Byte 0 is read as signed, so 200 appears as type -56 in the failure message.
        const int type = (int) (juce::int8) bytes[0];
        auto asFlag = [] (juce::uint8& b) { b = b != 0 ? 1 : 0; };
        // Byte 26 is a flag for every type: any non-zero value comes back as 1.
        asFlag (expected[26]);
        // Bytes 11 to 13 are flags just for type 1; for other types the next step clears them.
        if (type == 1)
            for (size_t i : { 11, 12, 13 })
                asFlag (expected[i]);
        // Bytes 7 to 15 carry meaning for type 1 alone and are written as zero otherwise. Type 0
        // still keeps bytes 1 and 6, which the step after this clears for the remaining types.
        if (type != 1)
            for (size_t i = 7; i <= 15; ++i)
                expected[i] = 0;
        if (type != 0 && type != 1)
            expected[1] = expected[6] = 0;

        Layer s;
        ASSERT_TRUE (s.decode (text));
        EXPECT_EQ (s.encode(), textOf (expected)) << "type " << type;
    }
}

TEST (SeekerTranslationLayerTest, FlagByteFiveBecomesOneAndNothingElseChanges)
{
    auto bytes = bytesOf ("ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==");
    // Byte 11 is the first controller flag. It is held as a bool, so the 5 cannot be restored and
    // 1 is written.
    bytes[11] = 5;
    Layer s;
    ASSERT_TRUE (s.decode (textOf (bytes)));
    bytes[11] = 1;
    EXPECT_EQ (s.encode(), textOf (bytes));
}

TEST (SeekerTranslationLayerTest, OtherTypeCodesReadTypeSpecificBytesAsZero)
{
    auto bytes = bytesOf ("ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==");
    // Type 2 is neither 0 nor 1, so source 25, byte 6 (128) and rate 20 from the text must all
    // read as 0. The lookups then answer as for source code 0.
    bytes[0] = 2;
    Layer s;
    ASSERT_TRUE (s.decode (textOf (bytes)));
    EXPECT_EQ (s.sourceCode, 0);
    EXPECT_EQ (s.noteOffsetOrController, 0);
    EXPECT_EQ (s.maxRate, 0);
    EXPECT_FALSE (s.isNoteSeeker());
    EXPECT_EQ (s.getMetricSelection(), Layer::Selection::mpeZ);
    EXPECT_EQ (s.getMetricSensor(), Layer::Sensor::none);
}

TEST (SeekerTranslationLayerTest, SourceCodeTables)
{
    using Sensor = Layer::Sensor;
    using Selection = Layer::Selection;
    struct Case
    {
        int code;
        Sensor sensor;
        Selection selection;
    };
    // Sensor and selection are looked up separately from the same code: 33 has a selection but no
    // sensor. Unlisted codes such as 0 and -5 fall back to no sensor and mpeZ.
    const Case cases[] = {
        { 1, Sensor::defaultNoteSource, Selection::mpeZ },
        { 9, Sensor::defaultNoteSource, Selection::mpeY },
        { 25, Sensor::defaultNoteSource, Selection::mpeX },
        { 35, Sensor::defaultMotionSource, Selection::mpeZ },
        { 38, Sensor::defaultMotionSource, Selection::mpeY },
        { 40, Sensor::defaultMotionSource, Selection::mpeX },
        { 41, Sensor::defaultMotionSource, Selection::shake },
        { 33, Sensor::none, Selection::roll },
        { 42, Sensor::none, Selection::slide },
        { 43, Sensor::none, Selection::modifierOutput },
        { 46, Sensor::none, Selection::modifierOutput },
        { 0, Sensor::none, Selection::mpeZ },
        { -5, Sensor::none, Selection::mpeZ },
    };
    for (const auto& c : cases)
    {
        Layer s;
        s.seekerTypeCode = 1;
        s.sourceCode = c.code;
        EXPECT_EQ (s.getMetricSensor(), c.sensor) << c.code;
        EXPECT_EQ (s.getMetricSelection(), c.selection) << c.code;
    }

    using Source = Layer::EventSource;
    // The same number means something else here than in the metric table: 9 is the secondary note
    // source, not mpeY. Code 0 falls back to the default note source.
    const std::pair<int, Source> noteSources[] = {
        { 9, Source::secondaryNoteSource }, { 10, Source::shake },
        { 11, Source::modifierOutput },     { 1, Source::defaultNoteSource },
        { 0, Source::defaultNoteSource },
    };
    for (auto [code, source] : noteSources)
    {
        Layer s;
        s.sourceCode = code;
        EXPECT_EQ (s.getEventSource(), source) << code;
    }

    Layer s;
    s.sourceCode = 45;
    // Output numbers count from the lowest modifier code in the table above: 45 is two past 43.
    EXPECT_EQ (s.getModifierOutputNumber(), 2);
    // The codes do not follow a ranking: 2 is "always", while 3 is "source".
    for (auto [code, rule] : { std::pair { 1, Layer::TriggerRule::any }, std::pair { 3, Layer::TriggerRule::source },
                               std::pair { 2, Layer::TriggerRule::always } })
    {
        s.triggerRuleCode = code;
        EXPECT_EQ (s.getTriggerRule(), rule);
    }
    for (auto [code, source] :
         { std::pair { 9, Layer::TriggerSource::secondaryNoteSource }, std::pair { 10, Layer::TriggerSource::shake },
           std::pair { 1, Layer::TriggerSource::defaultNoteSource } })
    {
        s.triggerSourceCode = code;
        EXPECT_EQ (s.getTriggerSource(), source);
    }
}

TEST (SeekerTranslationLayerTest, ShortRecordsAreZeroFilledAndBadTextIsRefused)
{
    const juce::String example = "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==";
    auto full = bytesOf (example);
    auto longer = full;
    longer.push_back (1);

    struct Case
    {
        const char* what;
        juce::String text;
        int validBytes; // -1: refused
    };
    // Any length from 0 to 28 bytes is accepted and missing bytes count as zero. Five bytes still
    // give type 1, source 25 and length 8. A 29th byte, or a character outside the Base64
    // alphabet, is refused.
    const Case cases[] = {
        { "empty default", "", 0 },
        { "five bytes", textOf (std::vector<juce::uint8> (full.begin(), full.begin() + 5)), 5 },
        { "one byte short", textOf (std::vector<juce::uint8> (full.begin(), full.end() - 1)), 27 },
        { "full", example, 28 },
        { "one byte long", textOf (longer), -1 },
        { "bad character", example.replace ("gB", "g*"), -1 },
    };
    for (const auto& c : cases)
    {
        LogLineRecorder log;
        Layer s;
        // A leftover value shows whether decode clears the fields first. It must be gone even
        // after a refusal, where the record re-encodes as 28 zero bytes.
        s.inMax = 77;
        EXPECT_EQ (s.decode (c.text), c.validBytes >= 0) << c.what;
        // A refusal writes exactly one error line, and short text writes none. The recorder is
        // made anew for each case, so counts do not add up.
        EXPECT_EQ (log.count ("ERROR --- "), c.validBytes >= 0 ? 0 : 1) << c.what;

        std::vector<juce::uint8> expected ((size_t) Layer::recordSize, 0);
        if (c.validBytes > 0)
            std::copy (full.begin(), full.begin() + c.validBytes, expected.begin());
        EXPECT_EQ (s.encode(), textOf (expected)) << c.what;
    }
}
} // namespace
