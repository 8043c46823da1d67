/*
 * Checks how MidiLooperWrapper::process turns stored loops into MIDI sequences. Song builds the
 * property tree that goes in, with the event data in Base64, and the describe functions turn what
 * comes out into lines of time and message, so that whole sequences can be compared in one
 * assertion. Two of the tests look at the raw message bytes instead. Besides plain playback the
 * cases cover loops that wrap, damaged data, more notes than trackers, and two conversions running
 * at once.
 */
#include "support/MidiLooperTestSupport.h"

#include "device/state/LumoLoopData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace LooperTest;

namespace
{
struct PartLoop
{
    const char* mode;
    juce::String eventData; // Base64
    int nBars;
    // A value of its own lets a case claim more bytes than the data holds.
    juce::int64 writeIndex = -1; // -1: the decoded length
};

juce::String base64 (const Bytes& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

/** A song tree with one "Mode" per part, each holding its "LoopData". */
struct Song
{
    // juce::ValueTree is a handle to shared data, so loopData refers to the very nodes inside
    // tree. The tree has to live as long as they are used: a child does not keep its parent alive,
    // and the part's name is stored in the parent.
    explicit Song (const std::vector<PartLoop>& parts)
    {
        for (const auto& p : parts)
        {
            juce::ValueTree mode ("Mode");
            mode.setProperty ("name", p.mode, nullptr);
            juce::ValueTree loop (LumoLoopData::LoopDataId);
            // Decoding serves to measure the length. Its result is not checked, since one case
            // passes invalid text together with a write index of its own.
            juce::MemoryOutputStream decoded;
            juce::Base64::convertFromBase64 (decoded, p.eventData);
            loop.setProperty (LumoLoopData::WriteIndexPropertyId,
                              p.writeIndex >= 0 ? p.writeIndex : (juce::int64) decoded.getDataSize(), nullptr);
            loop.setProperty (LumoLoopData::NBarsPropertyId, p.nBars, nullptr);
            loop.setProperty (LumoLoopData::EventDataPropertyId, p.eventData, nullptr);
            mode.appendChild (loop, nullptr);
            tree.appendChild (mode, nullptr);
            loopData.add (loop);
        }
    }

    juce::ValueTree tree { "SongEntry" };
    juce::Array<juce::ValueTree> loopData;
};

/** Each event as "time: description", channel messages with their channel. */
std::vector<std::string> describe (const juce::MidiMessageSequence& sequence)
{
    std::vector<std::string> lines;
    for (const auto* e : sequence)
        lines.push_back (juce::String (e->message.getTimeStamp()).toStdString() + ": " +
                         e->message.getDescription().toStdString());
    return lines;
}

std::vector<std::vector<std::string>> describe (const juce::Array<juce::MidiMessageSequence>& sequences)
{
    std::vector<std::vector<std::string>> all;
    for (const auto& s : sequences)
        all.push_back (describe (s));
    return all;
}

// loops is the number of passes to play. The wrapper lives for one conversion, so two calls share
// nothing through the object itself.
std::vector<std::vector<std::string>> convert (const Song& song, int loops)
{
    MidiLooperWrapper wrapper;
    return describe (wrapper.process (song.loopData, loops));
}

// Expected lines are made from real messages by the same steps as describe, so JUCE's wording need
// not be spelled out in the tests.
std::string at (double time, const juce::MidiMessage& m)
{
    return juce::String (time).toStdString() + ": " + m.getDescription().toStdString();
}

std::string on (double time, int channel, int number, int velocity)
{
    return at (time, juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity));
}

std::string off (double time, int channel, int number, int velocity)
{
    return at (time, juce::MidiMessage::noteOff (channel, number, (juce::uint8) velocity));
}

// Meta event type 3 is the track name of a standard MIDI file. It comes first in a part's
// sequence, at time 0.
std::string name (const char* text)
{
    return at (0, juce::MidiMessage::textMetaEvent (3, text));
}

// Stored on channel 0, the hit comes out on channel 10 when its part is the drums. In the Lead
// part channel 0 becomes 1, as JUCE counts channels from 1.
Bytes drumHit()
{
    Bytes b;
    note (b, 0, 960, 36, 120, 0, 100);
    return b;
}
} // namespace

TEST (MidiLooperWrapperTest, SongLoopsBecomeOneSequencePerPartInPartOrder)
{
    // A note 60 at 0: velocity 100, release 64, 480 ticks.
    const Song song (
        { { "Drums", base64 (drumHit()), 1 }, { "Bass", "", 0 }, { "Chords", "", 0 }, { "Lead", "AAAAPGRA4AE=", 2 } });
    // The sequences come out as Lead, Chords, Bass and Drums, the reverse of how this song lists
    // them. A part without data still gets a sequence, holding just its name.
    const auto sequences = convert (song, 1);

    ASSERT_EQ (sequences.size(), 4u);
    EXPECT_EQ (sequences[0], (std::vector<std::string> { name ("Lead"), on (0, 1, 60, 100), off (480, 1, 60, 64) }));
    EXPECT_EQ (sequences[1], (std::vector<std::string> { name ("Chords") }));
    EXPECT_EQ (sequences[2], (std::vector<std::string> { name ("Bass") }));
    // The one-bar drum loop plays over the song's two bars: once, then silence.
    EXPECT_EQ (sequences[3],
               (std::vector<std::string> { name ("Drums"), on (960, 10, 36, 120), off (1060, 10, 36, 0) }));
}

TEST (MidiLooperWrapperTest, LaterPassesFollowOnAndTheLastStepEndsSoundingNotes)
{
    Bytes b;
    note (b, 2, 100, 60, 90, 10, 50);
    // The delta counts from the first note: 100 + 3700 = 3800. Two bars have 3840 ticks, so a
    // length of 200 ends at 4000, which is position 160 of the next pass.
    note (b, 2, 3700, 61, 80, 20, 200); // at 3800, running over the loop end
    const Song song ({ { "Lead", base64 (b), 2 } });

    // The loop is a cycle: the note running over its end already sounds at 0.
    const std::vector<std::string> onePass = { name ("Lead"),        on (0, 3, 61, 80),    on (100, 3, 60, 90),
                                               off (150, 3, 60, 10), off (160, 3, 61, 20), on (3800, 3, 61, 80),
                                               off (3839, 3, 61, 20) };
    // Note 61 starts again at 3800 and is cut at 3839, the last tick of the single pass.
    EXPECT_EQ (convert (song, 1)[0], onePass);

    // A position x of the second pass is at 3840 + x; the last step ends what sounds.
    const std::vector<std::string> twoPasses = { name ("Lead"),        on (0, 3, 61, 80),     on (100, 3, 60, 90),
                                                 off (150, 3, 60, 10), off (160, 3, 61, 20),  on (3800, 3, 61, 80),
                                                 on (3940, 3, 60, 90), off (3990, 3, 60, 10), off (4000, 3, 61, 20),
                                                 on (7640, 3, 61, 80), off (7678, 3, 61, 20) };
    // Across the seam note 61 sounds on from 3800 to 4000. With two passes the final step falls on
    // 2 x 3839 = 7678, where the note begun at 7640 is ended after 38 ticks.
    EXPECT_EQ (convert (song, 2)[0], twoPasses);
}

TEST (MidiLooperWrapperTest, CorruptLoopDataEndsAndPlaysOnlyWhatLiesBelowTheMemoryEnd)
{
    Bytes corrupt;
    note (corrupt, 0, 10, 60, 100, 0, 20);
    append (corrupt, { 3, 0, 0, 0 }); // a type with no size, at the end
    // The write index of 5000 lies beyond both the 12 bytes of data and the 4096 of memory. The
    // valid note before the broken record still plays in both passes, at 10 and at 1920 + 10 =
    // 1930.
    const Song song ({ { "Lead", base64 (corrupt), 1, 5000 } });
    EXPECT_EQ (convert (song, 2)[0], (std::vector<std::string> { name ("Lead"), on (10, 1, 60, 100), off (30, 1, 60, 0),
                                                                 on (1930, 1, 60, 100), off (1950, 1, 60, 0) }));

    // 513 records of which the last lies past 4096 bytes: it is never played.
    Bytes tooLong;
    // 512 notes of 8 bytes fill the 4096 exactly, so the last record begins at offset 4096; its
    // number 127 makes it recognisable. It would start at tick 513 x 7 = 3591, inside the 3840
    // ticks of two bars, so the loop's length is not what keeps it silent.
    for (int i = 0; i < 513; ++i)
        note (tooLong, 0, 7, i == 512 ? 127 : 50, 100, 0, 1);
    const Song big ({ { "Lead", base64 (tooLong), 2 } });
    MidiLooperWrapper wrapper;
    const auto sequence = wrapper.process (big.loopData, 1)[0];
    int noteOns = 0;
    for (const auto* e : sequence)
    {
        if (e->message.isNoteOn())
        {
            ++noteOns;
            EXPECT_NE (e->message.getNoteNumber(), 127);
        }
    }
    EXPECT_EQ (noteOns, 512);

    // Invalid Base64 is no loop at all.
    const Song garbage ({ { "Lead", "not*base64", 1, 40 } });
    // The write index of 40 makes no difference when nothing can be decoded: the part comes out
    // like an empty one.
    EXPECT_EQ (convert (garbage, 1)[0], (std::vector<std::string> { name ("Lead") }));
}

TEST (MidiLooperWrapperTest, ConversionsOnTwoThreadsNeverInterleave)
{
    // Thirty notes 60 ticks apart, each 90 long, overlap and end at 1890, within the bar. The
    // library's slots are globals, so separate wrappers alone would not keep two conversions
    // apart.
    Bytes b;
    for (int i = 0; i < 30; ++i)
        note (b, i % 3, 60, 40 + i, 100, 5, 90);
    const Song first ({ { "Lead", base64 (b), 1 }, { "Drums", base64 (drumHit()), 1 } });
    const Song second ({ { "Bass", base64 (drumHit()), 2 }, { "Chords", base64 (b), 2 } });
    // The references are made one after the other, before any second thread runs.
    const auto expectedFirst = convert (first, 2);
    const auto expectedSecond = convert (second, 2);

    // The threads count their mismatches, and the one assertion runs after both have been joined.
    std::atomic<int> mismatches { 0 };
    auto run = [&] (const Song& song, const std::vector<std::vector<std::string>>& expected)
    {
        // Each thread has a wrapper of its own, made while the other converts.
        for (int i = 0; i < 6; ++i)
            if (convert (song, 2) != expected)
                ++mismatches;
    };
    // std::thread copies its arguments. std::cref passes references instead, so the songs and
    // expectations have to outlive the joins below.
    std::thread a (run, std::cref (first), std::cref (expectedFirst));
    std::thread c (run, std::cref (second), std::cref (expectedSecond));
    a.join();
    c.join();
    EXPECT_EQ (mismatches.load(), 0);
}

namespace
{
// The deltas put the records at ticks 0, 0, 100, 600 and 800, within the note's 900. Pressure
// rises from 10 to 40 in 100 ticks, which at one message per 20 ticks is 6 a step: 0a, 10, 16, 1c,
// 22 and 28 in hex, as expected from the second pass on.
Bytes rampsAroundANote()
{
    Bytes b;
    note (b, 1, 0, 60, 100, 0, 900);
    control (b, ML_EVT_CHAN_PRESSURE, 1, 0, 10);
    control (b, ML_EVT_CHAN_PRESSURE, 1, 100, 40);
    control (b, ML_EVT_CC_A, 1, 500, 64);
    bend (b, 1, 200, 9000);
    return b;
}

// Six notes start together on four trackers. In the first pass 40 to 43 sound until the note at
// 500 ends all four. In later passes 44 and 45 end them at once and last their full 1000 ticks,
// leaving trackers free for the note at 500.
Bytes moreNotesThanTrackers()
{
    Bytes b;
    for (int i = 0; i < 6; ++i)
        note (b, 2, 0, 40 + i, 100, 0, 1000);
    note (b, 2, 500, 50, 90, 0, 100);
    return b;
}

// The starts are 0, 1000 and 1919 in a loop of 1920 ticks. The note of no length lasts one tick,
// such as 1920 to 1921. The second is longer than the whole loop, so it already sounds at 0 and is
// ended and restarted at 1000. The third ends exactly on the loop end.
Bytes notesToAndOverTheLoopEnd()
{
    Bytes b;
    note (b, 0, 0, 36, 100, 0, 0);
    note (b, 0, 1000, 38, 100, 0, 2000);
    note (b, 0, 919, 40, 100, 0, 1);
    return b;
}
} // namespace

TEST (MidiLooperWrapperTest, MessagesHaveTheLengthOfTheirStatusAndSevenBitData)
{
    // A corrupt loop: values with the top bit set in every kind of record.
    Bytes b;
    note (b, 1, 0, 0xBC, 0xE4, 0xC0, 300);
    control (b, ML_EVT_CHAN_PRESSURE, 1, 10, 0xF0);
    control (b, ML_EVT_CC_B, 1, 10, 0xFA);
    bend (b, 1, 10, 0xFFFF);
    const Song song ({ { "Lead", base64 (b), 1 } });
    MidiLooperWrapper wrapper;
    int pressures = 0, messages = 0;
    // JUCE's Array returns an element by value here, so the loop runs over its own copy of the
    // sequence after the returned array has gone.
    for (const auto* e : wrapper.process (song.loopData, 1)[0])
    {
        const auto& m = e->message;
        if (m.isMetaEvent())
            continue;
        ++messages;
        const auto* raw = m.getRawData();
        SCOPED_TRACE (juce::String::toHexString (raw, m.getRawDataSize()).toStdString());
        // Channel pressure has one data byte while notes, controllers and bends have two, so a
        // pressure message padded to three bytes fails here.
        EXPECT_EQ (m.getRawDataSize(), juce::MidiMessage::getMessageLengthFromFirstByte (raw[0]));
        // A set top bit marks a status byte, so data bytes must stay below 0x80.
        for (int i = 1; i < m.getRawDataSize(); ++i)
            EXPECT_LT (raw[i], 0x80);
        pressures += m.isChannelPressure() ? 1 : 0;
    }
    // Without these two counts the test would also pass on an empty sequence.
    EXPECT_GE (messages, 4);
    EXPECT_GE (pressures, 1);
}

TEST (MidiLooperWrapperTest, EveryTickThatPlaysAnythingIsStepped)
{
    // Ticks that can play nothing are passed over in runs: every message must
    // still come at its tick, as when each tick was stepped. One-bar loops
    // (1920 ticks), three passes: ramps sent every 20 ticks, notes stolen, and
    // notes ending on the loop's end or running over it.
    struct Case
    {
        const char* what;
        Bytes loop;
        // A line holds the tick in decimal and the bytes in hex: "0 91 3c 64" is note 60 switched
        // on at tick 0 with velocity 100.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { "ramps between a note's records",
          rampsAroundANote(),
          { "0 91 3c 64",    "100 d1 28",  "600 b1 01 40",  "800 e1 28 46",  "900 81 3c 00",
            "1920 91 3c 64", "1920 d1 0a", "1940 d1 10",    "1960 d1 16",    "1980 d1 1c",
            "2000 d1 22",    "2020 d1 28", "2520 b1 01 40", "2720 e1 28 46", "2820 81 3c 00",
            "3840 91 3c 64", "3840 d1 0a", "3860 d1 10",    "3880 d1 16",    "3900 d1 1c",
            "3920 d1 22",    "3940 d1 28", "4440 b1 01 40", "4640 e1 28 46", "4740 81 3c 00" } },
        { "six notes at once on four trackers, and one more",
          moreNotesThanTrackers(),
          { "0 92 28 64",    "0 92 29 64",    "0 92 2a 64",    "0 92 2b 64",    "500 82 28 00",  "500 82 29 00",
            "500 82 2a 00",  "500 82 2b 00",  "500 92 32 5a",  "600 82 32 00",  "1920 92 28 64", "1920 92 29 64",
            "1920 92 2a 64", "1920 92 2b 64", "1920 82 28 00", "1920 82 29 00", "1920 82 2a 00", "1920 82 2b 00",
            "1920 92 2c 64", "1920 92 2d 64", "2420 92 32 5a", "2520 82 32 00", "2920 82 2c 00", "2920 82 2d 00",
            "3840 92 28 64", "3840 92 29 64", "3840 92 2a 64", "3840 92 2b 64", "3840 82 28 00", "3840 82 29 00",
            "3840 82 2a 00", "3840 82 2b 00", "3840 92 2c 64", "3840 92 2d 64", "4340 92 32 5a", "4440 82 32 00",
            "4840 82 2c 00", "4840 82 2d 00" } },
        { "notes of no length, to the loop's end and over it",
          notesToAndOverTheLoopEnd(),
          { "0 90 26 64", "1000 80 26 00", "1000 90 26 64", "1919 90 28 64", "1920 90 24 64", "1921 80 24 00",
            "2920 80 26 00", "2920 90 26 64", "3839 80 26 00", "3839 80 26 00", "3839 80 26 00", "3839 80 28 00",
            "3839 90 28 64", "3840 90 24 64", "3841 80 24 00", "4840 90 26 64", "5757 80 28 00", "5757 80 26 00",
            "5757 80 28 00" } },
    };
    for (const auto& c : cases)
    {
        const Song song ({ { "Lead", base64 (c.loop), 1 } });
        MidiLooperWrapper wrapper;
        std::vector<std::string> got;
        // The final step of three passes is at 3 x 1919 = 5757, where the notes still sounding in
        // the last case are ended.
        for (const auto* e : wrapper.process (song.loopData, 3)[0])
            if (! e->message.isMetaEvent())
                got.push_back (
                    juce::String (e->message.getTimeStamp()).toStdString() + " " +
                    juce::String::toHexString (e->message.getRawData(), e->message.getRawDataSize()).toStdString());
        EXPECT_EQ (got, c.expected) << c.what;
    }
}
