/*
 * Checks the loop record's defaults, its checksum stored as hex text, and the conversion of stored
 * values to the callbacks' integer widths. The main tool is a pair of records on one node: one
 * writes through its setters, the other listens. What the listener hears shows the conversion, and
 * the writer's call counts show that it is not told of its own writes.
 */
#include "device/state/LumoLoopData.h"

#include <gtest/gtest.h>

namespace
{
// Two records sharing one node. The writer must create the node before the listener wraps it, and
// both are registered, so a silent writer proves it was passed over and not merely deaf.
struct LoopPair
{
    LumoLoopData writer, listener;
    LoopPair()
    {
        writer.wrapOrCreate (juce::ValueTree());
        listener.wrap (writer.valueTree);
        writer.valueTree.addListener (&writer);
        listener.valueTree.addListener (&listener);
    }
};
} // namespace

TEST (LumoLoopData, NewNodeHoldsTheDefaultsInOrder)
{
    LumoLoopData loop;
    loop.wrapOrCreate (juce::ValueTree());
    const auto& node = loop.valueTree;
    const juce::StringArray names { "writeIndex", "recordStartTime", "recordStopTime", "lastEventTime",
                                    "nBars",      "eventData",       "eventDataCrc" };
    ASSERT_EQ (node.getNumProperties(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), names[i]);
    // The comparison is by value, so a 0 held as a 64-bit integer would pass as well; the var type
    // is not checked here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node.getProperty (node.getPropertyName (i)), juce::var (0));
    EXPECT_EQ (node.getProperty (LumoLoopData::EventDataPropertyId).toString(), "");
    EXPECT_EQ (node.getProperty (LumoLoopData::EventDataCrcPropertyId).toString(), "ffffffff");
}

TEST (LumoLoopData, ChecksumTextRoundTrips)
{
    struct Case
    {
        juce::uint32 crc;
        const char* text;
    };
    // The text is lower-case hex without leading zeros: 0x0000abcd becomes "abcd". The last two
    // rows have the top bit set and must not turn negative.
    const Case cases[] = { { 0, "0" },
                           { 255, "ff" },
                           { 4096, "1000" },
                           { 0x0000abcd, "abcd" },
                           { 0xffffffffu, "ffffffff" },
                           { 0x80000001u, "80000001" } };
    for (const auto& c : cases)
    {
        // A new pair for each case, so the checksum starts from the default "ffffffff" again.
        LoopPair pair;
        // 64 bits wide, so the "nothing heard" mark of -1 can't be mistaken for a callback value
        // of 0xffffffff.
        juce::int64 heard = -1;
        int writerCalls = 0;
        pair.listener.onEventDataCrc = [&] (juce::uint32 v) { heard = v; };
        pair.writer.onEventDataCrc = [&] (juce::uint32) { ++writerCalls; };
        pair.writer.setEventDataCrc (c.crc);
        EXPECT_EQ (pair.writer.valueTree.getProperty (LumoLoopData::EventDataCrcPropertyId).toString(), c.text);
        // This text equals the default, so the write changes nothing and the listener stays at -1.
        if (juce::String (c.text) != "ffffffff")
        {
            EXPECT_EQ (heard, (juce::int64) c.crc) << c.text;
        }
        EXPECT_EQ (writerCalls, 0);
    }
}

TEST (LumoLoopData, ChecksumParsingSkipsNonDigitsAndKeepsLow32Bits)
{
    struct Case
    {
        const char* text;
        juce::uint32 crc;
    };
    // Characters that aren't hex digits are skipped, so "12-34" reads as 0x1234. Nine digits
    // overflow 32 bits and the first is lost: "123456789" gives 0x23456789. Text without a hex
    // digit gives 0.
    const Case cases[] = { { "12-34", 0x1234 },         { "", 0 },   { "00ff", 0xff }, { "ABCDEF", 0xabcdef },
                           { "123456789", 0x23456789 }, { "xyz", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (LumoLoopData::crcFromText (c.text), c.crc) << c.text;

    LoopPair pair;
    juce::int64 heard = -1;
    pair.listener.onEventDataCrc = [&] (juce::uint32 v) { heard = v; };
    // Writes raw text past setEventDataCrc, to show that the callback path parses as leniently as
    // crcFromText.
    pair.writer.setValue (juce::String ("12-34"), LumoLoopData::EventDataCrcPropertyId, false);
    EXPECT_EQ (heard, 0x1234);
}

TEST (LumoLoopData, ValuesReachOtherRecordsConverted)
{
    LoopPair pair;
    juce::int64 writeIndex = -1, stop = -1;
    int nBars = -1;
    juce::String data = "unset";
    pair.listener.onWriteIndex = [&] (juce::uint32 v) { writeIndex = v; };
    pair.listener.onRecordStopTime = [&] (juce::uint32 v) { stop = v; };
    pair.listener.onNBars = [&] (juce::uint16 v) { nBars = v; };
    pair.listener.onEventData = [&] (juce::String v) { data = v; };
    int writerCalls = 0;
    pair.writer.onEventData = [&] (juce::String) { ++writerCalls; };

    // -1 arrives as an unsigned 32-bit 4294967295. Below, 65537 is 65536 + 1, so the 16-bit
    // callback gets 1.
    pair.writer.setValue (-1, LumoLoopData::WriteIndexPropertyId, false);
    pair.writer.setValue (123456, LumoLoopData::RecordStopTimePropertyId, false);
    pair.writer.setValue (65537, LumoLoopData::NBarsPropertyId, false);
    pair.writer.setEventData ("AAEC");
    EXPECT_EQ (writeIndex, 0xffffffffLL);
    EXPECT_EQ (stop, 123456);
    EXPECT_EQ (nBars, 1);
    EXPECT_EQ (data, "AAEC");
    EXPECT_EQ (writerCalls, 0);

    // Reset first, so that a repeated delivery of the same text would show.
    data = "unset";
    pair.writer.setEventData ("AAEC"); // unchanged: nobody hears it
    EXPECT_EQ (data, "unset");
}
