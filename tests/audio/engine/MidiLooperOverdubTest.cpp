/*
 * Follows live input through the looper's overdub path: messages are moved to a free channel,
 * recorded into a target slot, and looped notes are cut off. The state is global (odState,
 * loopers, lState), so each test builds a ConfiguredLooper before it touches any of it. Input goes
 * in either directly through translate() or by way of the input queue and ml_api_processUsrInput.
 */
#include "support/MidiLooperTestSupport.h"

#include <gtest/gtest.h>

using namespace LooperTest;

namespace
{
// The input must not be empty, because its first message is dereferenced for the byte pointer. The
// returned n counts messages, not bytes, hence the steps of three.
Msgs translate (uint32_t time, const Msgs& in)
{
    uint8_t out[ML_OD_MAX_MSGS * 3];
    const uint8_t n = ml_handle_midi_overdub (time, (uint8_t) in.size(), in.data()->data(), out);
    Msgs result;
    for (int i = 0; i < n; ++i)
        result.push_back ({ out[i * 3], out[i * 3 + 1], out[i * 3 + 2] });
    return result;
}
} // namespace

TEST (MidiLooperOverdubTest, UserNoteGoesOutOnTheLowestFreeChannelAndEndsThere)
{
    ConfiguredLooper looper;
    const Msgs expected = { { 0x91, 60, 100 }, { 0x81, 60, 0 } };
    EXPECT_EQ (translate (10, { { 0x93, 60, 100 }, { 0x83, 60, 0 } }), expected);
    EXPECT_EQ (odState.mappedChannelInUse[1], 0) << "the last note's end frees the channel";

    // Channel 0 keeps its channel; program changes and system messages go.
    const Msgs kept = { { 0x90, 61, 90 }, { 0xB0, 74, 5 } };
    // Controller 74 passes and controller 7 is dropped, although both arrive on channel 0.
    EXPECT_EQ (translate (20, { { 0xC0, 3, 0 }, { 0x90, 61, 90 }, { 0xF8, 0, 0 }, { 0xB0, 74, 5 }, { 0xB0, 7, 5 } }),
               kept);
}

TEST (MidiLooperOverdubTest, OverdubbedInputIsRecordedIntoTheTargetSlot)
{
    ConfiguredLooper looper;
    ConfiguredLooper::load (0, {}, 1);
    loopers[0].isOverdubbing = 1;

    ConfiguredLooper::queueInput (0, { { 0x93, 60, 100 } });
    ml_api_processUsrInput (10, 0);
    ConfiguredLooper::queueInput (0, { { 0x83, 60, 20 } });
    ml_api_processUsrInput (50, 0);

    const auto& target = loopers[lState.overdubTargetSlot];
    // One note takes a single record of 8 bytes. It carries output channel 1 rather than input
    // channel 3, and its duration is 50 - 10 = 40 ticks.
    ASSERT_EQ (target.writeIndex, 8u);
    EXPECT_EQ (target.memory[0], ML_EVT_NOTE | (1 << 4));
    EXPECT_EQ (ml_evtDelta (target.memory), 10);
    EXPECT_EQ (ml_noteDuration (target.memory), 40);
    EXPECT_EQ (target.memory[5], 20);
    EXPECT_EQ (loopers[0].writeIndex, 0u) << "the playing loop stays as it was";
}

TEST (MidiLooperOverdubTest, CutOffPrefersTheLatestNoteOfThePreviousPass)
{
    struct Case
    {
        uint32_t starts[4];
        uint32_t time;
        int chosen; // -1: none
    };
    // A start later than the current time must come from the previous pass. In the first case
    // these are 150 and 120, and the later one wins. In the second there is none, so the earliest
    // start, 50, is taken. Notes begun on this very tick are spared.
    const Case cases[] = {
        { { 50, 150, 120, 30 }, 100, 1 },
        { { 50, 80, 90, 100 }, 100, 0 },
        { { 100, 100, 100, 100 }, 100, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        ConfiguredLooper looper;
        ml_odCheckAddSourceRecChannelMapping (ML_OD_LOOPED, 2, true);
        for (int i = 0; i < 4; ++i)
            odState.notes[i] = { (uint8_t) (70 + i), 2, c.starts[i], ML_OD_LOOPED };

        uint8_t out[ML_OD_MAX_MSGS * 3];
        const uint8_t n = ml_od_cutOffOldestLoopedNote (c.time, out);
        if (c.chosen < 0)
        {
            EXPECT_EQ (n, 0);
            continue;
        }
        ASSERT_EQ (n, 1);
        // The note was stored with source channel 2, but its end has to go to the mapped channel
        // 1, where it is sounding.
        EXPECT_EQ (out[0], 0x81);
        EXPECT_EQ (out[1], 70 + c.chosen);
        EXPECT_EQ (odState.notes[c.chosen].kind, ML_OD_FREE);
    }
}
