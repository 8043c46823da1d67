/*
 * Builds event records by hand, loads them into loop slot 0 and compares what playback sends with
 * the expected messages. Each record's time is a delta from the record before it, so a delta of 0
 * means the same tick. play() handles one position and playRange() a run of them, giving pairs of
 * tick and message. Playback keeps its place in the global loopers[] between calls, so positions
 * have to be asked for in the order a running loop would reach them.
 */
#include "support/MidiLooperTestSupport.h"

#include <gtest/gtest.h>

using namespace LooperTest;

namespace
{
class MidiLooperPlaybackTest : public ::testing::Test
{
protected:
    // Tests that go through several cases call this before each one, because read position,
    // playing notes and quantiser settings live in global state.
    void fresh() { looper = ConfiguredLooper(); }

    ConfiguredLooper looper;
};

// The channel is or-ed into the low four bits of the status byte, so it must be 0 to 15: channel 3
// gives 0x93.
Msg noteOn (int channel, int number, int velocity)
{
    return { (uint8_t) (0x90 | channel), (uint8_t) number, (uint8_t) velocity };
}

Msg noteOff (int channel, int number, int velocity)
{
    return { (uint8_t) (0x80 | channel), (uint8_t) number, (uint8_t) velocity };
}
} // namespace

TEST_F (MidiLooperPlaybackTest, PositionTakesOffOneLoopLengthNotAModulo)
{
    struct Case
    {
        uint32_t tick;
        uint32_t position;
    };
    // The loop is 1920 ticks long. 1925 becomes 5, but 3845 becomes 1925, where a modulo would
    // give 5.
    for (const auto& c : { Case { 1925, 5 }, Case { 3845, 1925 }, Case { 1919, 1919 }, Case { 1920, 0 } })
    {
        fresh();
        ConfiguredLooper::load (0, {}, 1);
        ConfiguredLooper::play (0, c.tick);
        EXPECT_EQ (loopers[0].lastPlayTime, c.position) << c.tick;
    }
}

TEST_F (MidiLooperPlaybackTest, NoteRunningOverTheLoopEndEndsInTheNextPass)
{
    Bytes b;
    // Starts at 1900 and lasts 60 ticks, so it ends at 1960, which is tick 40 of the next pass.
    // Its release velocity, 30, must survive the wrap.
    note (b, 0, 1900, 60, 100, 30, 60);
    ConfiguredLooper::load (0, b, 1);

    const auto first = ConfiguredLooper::playRange (0, 1890, 1919);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0], std::make_pair (1900u, noteOn (0, 60, 100)));

    const auto next = ConfiguredLooper::playRange (0, 0, 100); // restart at 0
    ASSERT_EQ (next.size(), 1u);
    EXPECT_EQ (next[0], std::make_pair (40u, noteOff (0, 60, 30)));
}

TEST_F (MidiLooperPlaybackTest, QuantiserPutsNotesOneTickBeforeTheirGridPoint)
{
    struct Case
    {
        uint32_t mode;
        uint32_t due;
        uint32_t queued;
        uint32_t played; // the look-ahead reaches a note half a grid step before it is due
    };
    // Grid points lie 120 ticks apart: 60 is halfway and still goes down to 0, while 61 goes up to
    // 120 - 1 = 119. Mode 2 puts that first point 15 ticks later, at 134, but leaves 239 alone. A
    // note due at 180 is reached only at tick 121, when its queued tick 119 has passed, so it
    // sounds at 121.
    const Case cases[] = { { 1, 60, 0, 1 },      { 1, 61, 119, 119 },  { 2, 61, 134, 134 },
                           { 1, 180, 119, 121 }, { 1, 181, 239, 239 }, { 2, 181, 239, 239 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.due);
        fresh();
        loopers[0].config.quantMode = c.mode;
        EXPECT_EQ (ml_quantNoteTime (loopers[0], c.due), c.queued);

        Bytes b;
        note (b, 0, (int) c.due, 62, 90, 0, 300);
        ConfiguredLooper::load (0, b, 1);
        ml_quant_initSingleQueue (loopers[0].quantiser, false);
        const auto played = ConfiguredLooper::playRange (0, 0, 400);
        ASSERT_FALSE (played.empty());
        EXPECT_EQ (played[0], std::make_pair (c.played, noteOn (0, 62, 90)));
    }
}

TEST_F (MidiLooperPlaybackTest, FifthNoteOnOneChannelStealsTheFourBegunWithIt)
{
    Bytes b;
    // Only the first note has a delta, so all five begin at tick 10 and none of the four playing
    // ones is older than the others.
    for (int i = 0; i < 5; ++i)
        note (b, 3, i == 0 ? 10 : 0, 50 + i, 100, 0, 200);
    ConfiguredLooper::load (0, b, 1);

    const Msgs out = ConfiguredLooper::play (0, 10);
    const Msgs expected = { noteOn (3, 50, 100), noteOn (3, 51, 100), noteOn (3, 52, 100),
                            noteOn (3, 53, 100), noteOff (3, 50, 0),  noteOff (3, 51, 0),
                            noteOff (3, 52, 0),  noteOff (3, 53, 0),  noteOn (3, 54, 100) };
    EXPECT_EQ (out, expected);
    // The fifth note takes over the first place: four records of 8 bytes come before it, so its
    // offset is 32.
    EXPECT_EQ (loopers[0].playingNotes[0].recordOffset, 32u);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE (loopers[0].playingNotes[i].active);
}

TEST_F (MidiLooperPlaybackTest, ControllerWithoutANoteOnItsChannelIsConsumedUnsent)
{
    Bytes b;
    control (b, ML_EVT_CC_A, 2, 10, 70);
    control (b, ML_EVT_CC_A, 0, 0, 71);
    control (b, ML_EVT_CC_B, 5, 0, 72);
    note (b, 5, 0, 40, 100, 0, 100); // begins with the controller of channel 5
    ConfiguredLooper::load (0, b, 1);

    EXPECT_TRUE (ConfiguredLooper::play (0, 10).empty()) << "channel 2 has no note: the walk ends there";
    // Channel 0 needs no note for its controller to be sent. The channel 5 controller goes out
    // because a note on that channel begins on the same tick.
    const Msgs expected = { { 0xB0, 1, 71 }, { 0xB5, 74, 72 }, noteOn (5, 40, 100) };
    EXPECT_EQ (ConfiguredLooper::play (0, 11), expected);
}

TEST_F (MidiLooperPlaybackTest, FastForwardToZeroSendsTheFirstNotesFromTheStartBuffer)
{
    Bytes b;
    note (b, 0, 0, 60, 100, 0, 480);
    note (b, 1, 0, 64, 90, 0, 480);
    note (b, 0, 500, 67, 80, 0, 10);
    ConfiguredLooper::load (0, b, 1);

    ml_fastForwardPlaybackToAbsoluteTick (0, 0);
    // Two records of 8 bytes start at tick 0 and have been read ahead; the one at 500 is still to
    // come. Their note-ons wait in the start buffer until the first play() and are sent once, so
    // tick 1 is empty.
    EXPECT_EQ (loopers[0].readIndex, 16u);
    const Msgs expected = { noteOn (0, 60, 100), noteOn (1, 64, 90) };
    EXPECT_EQ (ConfiguredLooper::play (0, 0), expected);
    EXPECT_TRUE (ConfiguredLooper::play (0, 1).empty());
}

TEST_F (MidiLooperPlaybackTest, FastForwardKeepsOnlyRecentNoteOnsAndNeverOverrunsItsBuffer)
{
    Bytes b;
    note (b, 0, 0, 40, 100, 0, 1000); // began 600 ticks before the target: silent
    for (int i = 0; i < 5; ++i)
        note (b, 1, i == 0 ? 500 : 0, 50 + i, 100, 0, 1000); // five at once, 100 before
    ConfiguredLooper::load (0, b, 1);

    ml_fastForwardPlaybackToAbsoluteTick (0, 600);
    // The count is in bytes, three for each message.
    ASSERT_LE (playbackStartBuf[0].count, ML_START_BUF_MSGS * 3);
    const Msgs expected = { noteOn (1, 50, 100), noteOn (1, 51, 100), noteOn (1, 52, 100) };
    EXPECT_EQ (ConfiguredLooper::play (0, 600), expected);

    // The silently tracked note still ends.
    const auto later = ConfiguredLooper::playRange (0, 601, 1000);
    ASSERT_FALSE (later.empty());
    // The first note ends at 0 + 1000. Those on channel 1 last until 1500, so no other note-off
    // may come before it.
    EXPECT_EQ (later[0], std::make_pair (1000u, noteOff (0, 40, 0)));
}

TEST_F (MidiLooperPlaybackTest, WhatDoesNotFitTheBufferComesInTheNextCall)
{
    Bytes b;
    for (int i = 0; i < 7; ++i)
        control (b, ML_EVT_CC_A, 0, i == 0 ? 5 : 0, i);
    ConfiguredLooper::load (0, b, 1);

    Msgs all;
    std::vector<size_t> perCall;
    for (uint32_t p = 5; p < 9; ++p)
    {
        // The third argument limits the messages for one call. Seven controllers due at tick 5
        // come out as 3, 3 and 1 on ticks 5 to 7, in their recorded order, and the fourth call
        // finds nothing left.
        const auto out = ConfiguredLooper::play (0, p, 3);
        perCall.push_back (out.size());
        all.insert (all.end(), out.begin(), out.end());
    }
    EXPECT_EQ (perCall, (std::vector<size_t> { 3, 3, 1, 0 }));
    ASSERT_EQ (all.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (all[(size_t) i], (Msg { 0xB0, 1, (uint8_t) i }));
}

TEST_F (MidiLooperPlaybackTest, ThickenerFillsRampsBetweenTwoPoints)
{
    struct Case
    {
        int gap;
        std::vector<std::pair<uint32_t, int>> values;
    };
    // From 0 to 100 over 100 ticks a value is added every 20 ticks, in proportion to the time
    // passed: 100 * 20 / 100 = 20.
    const Case cases[] = {
        { 100, { { 0, 0 }, { 20, 20 }, { 40, 40 }, { 60, 60 }, { 80, 80 }, { 100, 100 } } },
        { 3100, { { 0, 0 }, { 3100, 100 } } }, // longer than thickenerMaxDt: no ramp
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gap);
        fresh();
        Bytes b;
        control (b, ML_EVT_CC_A, 0, 0, 0);
        control (b, ML_EVT_CC_A, 0, c.gap, 100);
        // Loaded with length 2, since the second point at 3100 would lie outside a loop of 1920
        // ticks.
        ConfiguredLooper::load (0, b, 2);

        std::vector<std::pair<uint32_t, int>> values;
        for (const auto& [p, m] : ConfiguredLooper::playRange (0, 0, (uint32_t) c.gap + 50))
        {
            EXPECT_EQ (m[0], 0xB0);
            EXPECT_EQ (m[1], 1);
            values.emplace_back (p, m[2]);
        }
        EXPECT_EQ (values, c.values);
    }
}

TEST_F (MidiLooperPlaybackTest, CorruptRecordsEndTheWalkWithoutBeingPlayed)
{
    Bytes b;
    note (b, 0, 10, 60, 100, 0, 20);
    // Without a size the walk can't tell where the next record starts, so it has to stop here and
    // note 61 is not reached.
    append (b, { 3, 5, 0, 0 }); // a type with no size
    note (b, 0, 0, 61, 100, 0, 20);
    ConfiguredLooper::load (0, b, 1);
    // Set after load(), so that the walk can't rely on the write index to find the end of the
    // data.
    loopers[0].writeIndex = 5000; // beyond the memory

    const auto played = ConfiguredLooper::playRange (0, 0, 1919);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_EQ (played[0], std::make_pair (10u, noteOn (0, 60, 100)));
    EXPECT_EQ (played[1], std::make_pair (30u, noteOff (0, 60, 0)));

    loopers[0].config.quantMode = 1;
    ml_fastForwardPlaybackToAbsoluteTick (0, 0);
    // The messages are ignored here. What counts is that the quantiser, reading ahead into the
    // same records, stops within one loop length.
    ConfiguredLooper::playRange (0, 0, 1919);
    EXPECT_LE (loopers[0].quantiser.quantReadTime, 1920u);
}
