/*
 * Drives the recording side of the looper library through its C functions and then checks the raw
 * bytes that slot 0 holds. Messages go in either directly through ml_add_msg or, for the batch
 * test, through the input ring and ml_api_processUsrInput. Results are read from
 * loopers[0].memory, writeIndex and the trackers in lprInState. These are globals, so the fixture
 * sets the slot up before a test and the table-driven tests call fresh() again for each case. The
 * last two tests compare the text that the library prints for other slots.
 */
#include "support/MidiLooperTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace LooperTest;

namespace
{
class MidiLooperRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }

    /** A configured library whose slot 0 records a one-bar loop. */
    void fresh()
    {
        // The slot is loaded without records before recording is switched on. One bar is 4 beats
        // of 480 ticks, so loop positions run from 0 to 1919.
        looper = ConfiguredLooper();
        ConfiguredLooper::load (0, {}, 1);
        loopers[0].isRecording = 1;
    }

    // A tick may be smaller than that of the message before it: this is how the tests below
    // express a loop that has wrapped.
    static void add (uint32_t tick, Msg m) { ml_add_msg (0, tick, m.data(), false); }
    static uint16_t durationAt (uint32_t offset) { return ml_noteDuration (loopers[0].memory + offset); }

    ConfiguredLooper looper;
};

// gtest allows one stdout capture at a time, so the capture is both started and fetched within
// this call.
std::string dumpOf (uint8_t slot)
{
    ::testing::internal::CaptureStdout();
    ml_api_dumpLprMem (slot);
    return ::testing::internal::GetCapturedStdout();
}

// Several tests depend on these figures: 4 x 480 ticks give the 1920-tick bar, 1000 and 25000 are
// the thinner's error limits, and 1, 74 and 75 are the recorded controllers.
const char* const configBlock = "\t Looper Configuration:\r\n"
                                "\t\tloopBarEndTolerance: 120\r\n"
                                "\t\tbeatLengthTicks: 480\r\n"
                                "\t\tnotesPerBar: 4\r\n"
                                "\t\tquantMode: 0\r\n"
                                "\t\tquantStartSnapTicks: 120\r\n"
                                "\t\tquantBarEndSnapTicks: 240\r\n"
                                "\t\tallowRecordingSilenceStart: 1\r\n"
                                "\t\tallowRecordingSilenceEnd: 0\r\n"
                                "\t\tthinnerMode: 1\r\n"
                                "\t\tcc_error_limit: 1000\r\n"
                                "\t\tpbend_error_limit: 25000\r\n"
                                "\t\tccA: 1\r\n"
                                "\t\tccB: 74\r\n"
                                "\t\tccC: 75\r\n"
                                "\t\tthickenerMode: 1\r\n"
                                "\t\tthickenerEmitPrd: 20\r\n"
                                "\t\tthickenerMaxDt: 3000\r\n"
                                "\t\tnoteStartWindow: 240\r\n\r\n\r\n";
} // namespace

TEST_F (MidiLooperRecordingTest, BatchIsTakenOnlyWhenItsEstimateFitsBelowTheMemoryEnd)
{
    struct Case
    {
        uint32_t writeIndex;
        Msgs batch;
        bool taken;
    };
    // A note record takes 8 bytes. The note-off rows show that the limit also holds for a batch
    // that adds no record: at 4033 even an estimate of 0 is refused.
    const Case cases[] = {
        { 4032, { { 0x91, 60, 100 } }, true },  // 4032 + 8 <= 4096
        { 4033, { { 0x91, 60, 100 } }, false }, // beyond 4032: dropped whole
        { 4032, { { 0x81, 50, 64 } }, true },   // note-offs only: estimate 0
        { 4033, { { 0x81, 50, 64 } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.writeIndex);
        // The write index and the held note of the previous case would otherwise leak into this
        // one.
        fresh();
        add (100, { 0x91, 50, 90 }); // a held note whose record is at 0
        // Moving writeIndex makes the memory look nearly full. The record at 0 and its tracker
        // stay as they are, so a note-off can still find its note.
        loopers[0].writeIndex = c.writeIndex;

        ConfiguredLooper::queueInput (0, c.batch);
        ml_api_processUsrInput (300, 0);

        // A note-on shows in the write index, a note-off in the duration of the held note: 300 -
        // 100 = 200 ticks. A refused note-off leaves the duration at 0, as it is while the note is
        // open.
        const bool noteOn = (c.batch[0][0] & 0xF0) == 0x90;
        if (noteOn)
            EXPECT_EQ (loopers[0].writeIndex, c.taken ? c.writeIndex + 8 : c.writeIndex);
        else
            EXPECT_EQ (durationAt (0), c.taken ? 200 : 0);
        EXPECT_EQ (usrInputBuf[0].readPos, usrInputBuf[0].writePos) << "the ring is emptied either way";
        EXPECT_EQ (usrInputBuf[0].full, 0);
    }
}

TEST_F (MidiLooperRecordingTest, NoteHeldOverTheLoopEndEndsAtTheLatestOneTickBeforeIt)
{
    struct Case
    {
        uint32_t release;
        uint16_t duration;
    };
    // Released at 20 in the next pass, the note lasts 1920 - 1900 + 20 = 40 ticks. Released at 0
    // it would last 20 and touch the loop end, so it is cut to 19 and ends on tick 1919. At 1910
    // nothing wraps and 10 ticks remain.
    for (const auto& c : { Case { 20, 40 }, Case { 0, 19 }, Case { 1910, 10 } })
    {
        fresh();
        add (1900, { 0x92, 64, 100 });
        add (c.release, { 0x82, 64, 33 });
        EXPECT_EQ (durationAt (0), c.duration) << c.release;
        EXPECT_EQ (loopers[0].memory[5], 33) << "release velocity";
        // The release has to give the tracker back, or the note would go on occupying one of the
        // four.
        EXPECT_EQ (lprInState[0].notes[0].note, ML_FREE);
    }
}

TEST_F (MidiLooperRecordingTest, FifthNoteEndsTheOldestNoteOfThisPassFirst)
{
    struct Case
    {
        uint32_t starts[4];
        uint32_t rel;
        int ended;
        uint16_t endedDuration;
    };
    // In the first case the note at 50 is the oldest and lasts 200 - 50 = 150 ticks. In the
    // second, starts of 1900 and later lie ahead of tick 20 and so belong to the pass before; the
    // note at 10 is ended after 10 ticks although the others have sounded longer.
    const Case cases[] = {
        { { 100, 50, 60, 70 }, 200, 1, 150 },
        { { 10, 1900, 1910, 1915 }, 20, 0, 10 }, // notes of the previous pass never displace it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rel);
        fresh();
        for (int i = 0; i < 4; ++i)
            add (c.starts[i], { 0x90, (uint8_t) (40 + i), 100 });
        // Four notes fill the trackers and write records at 0, 8, 16 and 24. The fifth record goes
        // to offset 32 and moves the write index to 40.
        add (c.rel, { 0x90, 70, 100 });

        EXPECT_EQ (durationAt ((uint32_t) c.ended * 8), c.endedDuration);
        EXPECT_EQ (loopers[0].memory[c.ended * 8 + 5], 0) << "ended with velocity 0";
        EXPECT_EQ (lprInState[0].notes[c.ended].note, 70) << "the new note takes the freed tracker";
        EXPECT_EQ (lprInState[0].notes[c.ended].recordOffset, 32u);
        EXPECT_EQ (loopers[0].writeIndex, 40u);
    }
}

TEST_F (MidiLooperRecordingTest, OnlyTheThreeConfiguredControllersAreRecorded)
{
    // The note has already begun the recording, so controller 7 is left out because of its number
    // and not because the memory is empty.
    add (0, { 0x91, 60, 100 });
    const uint8_t volume[3] = { 0xB1, 7, 50 };
    ml_add_msg (0, 10, volume, true);
    EXPECT_EQ (loopers[0].writeIndex, 8u);

    const uint8_t cutoff[3] = { 0xB1, 74, 50 };
    ml_add_msg (0, 10, cutoff, true);
    ASSERT_EQ (loopers[0].writeIndex, 12u);
    const uint8_t* rec = loopers[0].memory + 8;
    // The low four bits of the first byte hold the type and the high four the channel. The delta
    // of 10 counts from the note at tick 0.
    EXPECT_EQ (rec[0], ML_EVT_CC_B | (1 << 4));
    EXPECT_EQ (ml_evtDelta (rec), 10);
    EXPECT_EQ (rec[3], 50);
}

// Controller 1 is among the configured ones, so it is the channel that keeps the memory empty
// here.
TEST_F (MidiLooperRecordingTest, ControllerOnChannelZeroDoesNotStartARecording)
{
    add (5, { 0xB0, 1, 64 });
    EXPECT_EQ (loopers[0].writeIndex, 0u);
}

TEST_F (MidiLooperRecordingTest, ThinnerWritesAPointOnlyWhenTheLineStraysTooFar)
{
    const uint8_t first[3] = { 0xB1, 1, 64 };
    ml_add_msg (0, 0, first, false); // the first message of a recording forces a point
    ASSERT_EQ (loopers[0].writeIndex, 4u);

    add (0, { 0xB1, 1, 100 });
    // |elapsed x (64 + 100) / 2 - area| = 18 x elapsed + 64 first exceeds 1000 at 53.
    uint32_t t = 1;
    // At 52 the error is 18 x 52 + 64 = 1000, which does not exceed the limit; at 53 it is 1018.
    // The loop steps t once more after the write, hence t - 1 below.
    for (; t <= 60 && loopers[0].writeIndex == 4; ++t)
        ml_thinner_process (0, t);
    EXPECT_EQ (t - 1, 53u);
    ASSERT_EQ (loopers[0].writeIndex, 8u);
    EXPECT_EQ (ml_evtDelta (loopers[0].memory + 4), 53);
    EXPECT_EQ (loopers[0].memory[7], 100);

    // A value that stays put: the error stays at the value itself.
    for (; t <= 8000; t += 7)
        ml_thinner_process (0, t);
    // The steps run more than 5000 ticks past the last point, so the long-pause rule does not
    // write an unchanged value either.
    EXPECT_EQ (loopers[0].writeIndex, 8u);
}

TEST_F (MidiLooperRecordingTest, ThinnerForcesAPointAfterALongPauseOnlyForAChangedValue)
{
    // The averages cancel: the error stays at 64, far below the limit.
    const uint8_t first[3] = { 0xB1, 1, 64 };
    ml_add_msg (0, 0, first, false);
    // Half the time at 64 and half at 66 covers the same area as a straight line from 64 to 66, so
    // the error cannot trigger a point. Only the interval is left to do it, and it needs more than
    // 5000 ticks.
    ml_thinner_process (0, 2500);
    add (2500, { 0xB1, 1, 66 });
    ml_thinner_process (0, 5000);
    EXPECT_EQ (loopers[0].writeIndex, 4u) << "5000 ticks is not past the interval";
    ml_thinner_process (0, 5001);
    ASSERT_EQ (loopers[0].writeIndex, 8u);
    EXPECT_EQ (loopers[0].memory[7], 66);
}

TEST_F (MidiLooperRecordingTest, PitchBendPointNeedsAValueAwayFromTheLastKeptOne)
{
    // A bend has 14 bits with the low seven first: 64 x 128 + 0 = 8192. Its record takes 6 bytes.
    const uint8_t centre[3] = { 0xE1, 0, 64 }; // 8192
    ml_add_msg (0, 0, centre, false);
    ASSERT_EQ (loopers[0].writeIndex, 6u);
    EXPECT_EQ (ml_pbendValue (loopers[0].memory), 8192);

    // Away from it by 8 for over 5000 ticks with a small error: a point.
    ml_thinner_process (0, 2500);
    add (2500, { 0xE1, 8, 64 }); // 8200
    ml_thinner_process (0, 5001);
    ASSERT_EQ (loopers[0].writeIndex, 12u);
    EXPECT_EQ (ml_pbendValue (loopers[0].memory + 6), 8200);

    // Back at the last kept value: nothing, however large the error.
    add (5001, { 0xE1, (9000 & 0x7F), (9000 >> 7) });
    // No point may be written here: 9000 would become the last kept value, and the return to 8200
    // would then count as a change.
    ml_thinner_process (0, 5031); // error 20312 < 25000
    EXPECT_EQ (loopers[0].writeIndex, 12u);
    add (5031, { 0xE1, 8, 64 });
    ml_thinner_process (0, 5032);
    EXPECT_EQ (loopers[0].writeIndex, 12u);
}

TEST_F (MidiLooperRecordingTest, DumpOfAnEmptySlotIsTheHeaderAndTheConfiguration)
{
    const std::string expected = std::string ("\r\n\r\n***** INFO FOR LOOP ID 2 *****\r\n\r\n") +
                                 "\t Using 0 of 4096 bytes of looper memory available (0 %)\r\n\r\n" + configBlock;
    EXPECT_EQ (dumpOf (2), expected);
}

TEST_F (MidiLooperRecordingTest, DumpListsEveryRecordAndStopsAtOneOfNoSize)
{
    // Sizes of 8, 4, 4, 6 and 3 bytes put the records at 0, 8, 12, 16 and 22, and the one without
    // a size at 25. Ticks add up from the deltas: 10, 15, 15 and 35. The time step prints as
    // unknown but has a size, so the dump gets past it.
    Bytes b;
    note (b, 1, 10, 60, 100, 40, 480);
    control (b, ML_EVT_CHAN_PRESSURE, 2, 5, 77);
    control (b, ML_EVT_CC_C, 0, 0, 9);
    bend (b, 3, 20, 8192);
    append (b, { ML_EVT_TIME_STEP, 100, 0 });
    append (b, { 3, 1, 0, 1 }); // no size: the dump cannot go past it
    note (b, 0, 0, 61, 1, 1, 1);
    ConfiguredLooper::load (1, b);

    const std::string records =
        "MemIdx = 0 - MIDI Note at tick 10, channel 1, note 60, duration 480, von 100, voff 40\r\n"
        "MemIdx = 8 - MIDI CC at tick: 15, channel: 2, CC Num: 255, CC Val: 77\r\n"
        "MemIdx = 12 - MIDI CC at tick: 15, channel: 0, CC Num: 75, CC Val: 9\r\n"
        "MemIdx = 16 - MIDI Pitch Bend at tick: 35, channel: 3, PBend Val: 8192\r\n"
        "MemIdx = 22 - ERROR - UNKNOWN EVT 15\r\n"
        "MemIdx = 25 - ERROR - UNKNOWN EVT 3\r\n";
    const std::string dump = dumpOf (1);
    EXPECT_NE (dump.find ("Using 37 of 4096 bytes of looper memory available (0 %)"), std::string::npos);
    // Comparing the end of the text shows that the note at offset 29 is not listed, although it
    // counts among the 37 bytes in use.
    EXPECT_EQ (dump.substr (dump.size() - records.size()), records);

    // A record crossing writeIndex is not read.
    loopers[1].writeIndex = 4;
    const std::string cut = dumpOf (1);
    EXPECT_EQ (cut.find ("MemIdx"), std::string::npos);
}
