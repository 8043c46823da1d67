/*
 * Checks the musical building blocks from the smallest up: note names become pitch classes,
 * separated text becomes tokens, and short names such as "M10" become a quality, a number and a
 * size in semitones. The scale tests then combine an octave, a key and a list of intervals and
 * compare the resulting MIDI notes as text. The tests share no state, and where inputs sit in a
 * table a new case is one more row.
 */
#include "content/records/MusicalNotes.h"

#include <gtest/gtest.h>

namespace
{
struct NoteCase
{
    const char* name;
    // Semitones above C, 0 to 11, or -1 for a name that is not found.
    int pitchClass;
};

// A plain name has to win over a fragment of an enharmonic one: "D" gives 2 although "Db" at 1
// contains it too. An empty string is part of any name, so it gives the first index, 0. Case
// matters, so "c" gives -1.
TEST (MusicalNotesTest, GetNotePrefersPlainNamesThenEnharmonicFragments)
{
    const NoteCase cases[] = {
        { "C", 0 },   { "", 0 },      { "Db", 1 }, { "C#", 1 },  { "#", 1 },   { "b", 1 },   { "/", 1 },
        { "G", 7 },   { "A", 9 },     { "E", 4 },  { "B", 11 },  { "D", 2 },   { "F#", 6 },  { "A#", 10 },
        { "Bb", 10 }, { "D#/Eb", 3 }, { "c", -1 }, { "Cb", -1 }, { "E#", -1 }, { "B#", -1 }, { "H", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::getNote (c.name), c.pitchClass) << c.name;
}

TEST (MusicalNotesTest, NoteTablesListTwelveNamesInPitchOrder)
{
    ASSERT_EQ (MusicalNotes::getNotes().size(), 12);
    ASSERT_EQ (MusicalNotes::getNotesWithEnharmonics().size(), 12);
    for (int i = 0; i < 12; ++i)
    {
        // Looking a name up again must give its own index, so a swapped or repeated row fails
        // here.
        EXPECT_EQ (MusicalNotes::getNote (MusicalNotes::getNotes()[i]), i);
        EXPECT_EQ (MusicalNotes::getNote (MusicalNotes::getNotesWithEnharmonics()[i]), i);
    }
}

// The second argument is a set of separator characters, not a sequence to match: with ", " both
// "55,57,59" and "55 57 59" split into three tokens.
TEST (MusicalNotesTest, SplitListDropsBlankTokensAndTrims)
{
    struct Case
    {
        const char* text;
        juce::StringArray tokens;
    };
    const Case cases[] = {
        { "55, 57, 59", { "55", "57", "59" } },
        { "55,57,59", { "55", "57", "59" } },
        { "55 57 59", { "55", "57", "59" } },
        { ", 55,, 57 , ", { "55", "57" } },
        { "", {} },
        { " ,  , ", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::splitList (c.text, ", "), c.tokens) << c.text;
}

TEST (MusicalNotesTest, SplitShortNameReadsQualityAndNumber)
{
    using Q = MusicalNotes::Interval::Quality;
    struct Case
    {
        const char* name;
        // Held as int so that 255, the result for an unknown or missing quality letter, can stand
        // beside the enumerators.
        int quality;
        int number;
    };
    // The number may be negative, may follow spaces and ends at the first character that is no
    // digit, so "m 7x" gives 7. Without digits it is 0.
    const Case cases[] = {
        { "P1", Q::Perfect, 1 },   { "m3", Q::Minor, 3 }, { "M10", Q::Major, 10 }, { "d5", Q::Diminished, 5 },
        { "A4", Q::Augmented, 4 }, { "X5", 255, 5 },      { "P", Q::Perfect, 0 },  { "M-3", Q::Major, -3 },
        { "m 7x", Q::Minor, 7 },   { "", 255, 0 },
    };
    for (const auto& c : cases)
    {
        const auto [quality, number] = MusicalNotes::Interval::splitShortName (c.name);
        EXPECT_EQ ((int) quality, c.quality) << c.name;
        EXPECT_EQ (number, c.number) << c.name;
    }
}

TEST (MusicalNotesTest, QualityNamesAndOutOfRangeIndexes)
{
    using Interval = MusicalNotes::Interval;
    EXPECT_EQ (Interval::getQualityShortNames(), juce::StringArray ({ "m", "M", "P", "d", "A" }));
    EXPECT_EQ (Interval::getQuality (Interval::Augmented), "A");
    // Five short names make 5 the first index past the table, and 255 is what an unknown letter
    // parses to. Both must give an empty string.
    EXPECT_EQ (Interval::getQuality ((Interval::Quality) 5), "");
    EXPECT_EQ (Interval::getQuality ((Interval::Quality) 255), "");
}

TEST (MusicalNotesTest, IntervalSizesIncludingCompoundIntervals)
{
    struct Case
    {
        const char* name;
        int number;
        int semitones;
    };
    // A number above 8 drops by 7 for each octave of 12 semitones until the table can answer.
    // "m21" goes 21, 14, 7: m7 is 10, plus 24 gives 34. "P15" stops at 8, so it is 12 + 12 = 24.
    const Case cases[] = {
        { "P1", 1, 0 },
        { "A8", 8, 13 },
        { "d5", 5, 6 },
        { "A4", 4, 6 },
        { "d1", 1, -1 },
        { "m10", 10, 15 },
        { "M10", 10, 16 },
        { "P11", 11, 17 },
        { "m21", 21, 34 },
        { "M9", 9, 14 },
        { "P15", 15, 24 },
        { "M16", 16, 26 },
        { "M23", 23, 38 },
        { "A11", 11, 18 },
        { "P8", 8, 12 },
        // names the table lacks add only their octaves
        { "P2", 2, 0 },
        { "X5", 5, 0 },
        { "M0", 0, 0 },
        { "P12", 12, 19 },
        { "M11", 11, 12 },
    };
    for (const auto& c : cases)
    {
        const MusicalNotes::Interval interval (c.name);
        EXPECT_EQ (interval.number, c.number) << c.name;
        EXPECT_EQ (interval.semitones, c.semitones) << c.name;
    }
    // The short name keeps the compound number; "M10" must not come back as "M3".
    EXPECT_EQ (MusicalNotes::Interval ("M10").getShortName(), "M10");
    EXPECT_EQ (MusicalNotes::Interval ("m21").getShortName(), "m21");
}

TEST (MusicalNotesTest, HugeIntervalNumberIsParsedWithoutOverflowOrLongLoop)
{
    // The digits exceed the range of a 32-bit int, and taking off 7 at a time from such a number
    // would take very long.
    const MusicalNotes::Interval interval ("M99999999999");
    EXPECT_GT (interval.semitones, 127);
    // The size is past an octave, so no closing P8 is added, and the single note is clamped to
    // 127.
    EXPECT_EQ (MusicalNotes::MidiScale (2, "C", "M99999999999").toString(), "127");
}

TEST (MusicalNotesTest, EveryTableRowParsesToItsSizeAndNameAndOneOctaveHigher)
{
    for (const auto& [name, size] : MusicalNotes::Interval::getValidIntervals())
    {
        const MusicalNotes::Interval interval (name);
        EXPECT_EQ (interval.semitones, size) << name;
        EXPECT_EQ (interval.getShortName(), name);

        const auto number = name.substring (1).getIntValue();
        // Unisons are left out because 1 + 7 = 8 names the octave itself, not a compound interval.
        // For "m3" the compound is "m10", with 3 + 12 = 15 semitones.
        if (number >= 2)
        {
            const auto compound = name.substring (0, 1) + juce::String (number + 7);
            EXPECT_EQ (MusicalNotes::Interval (compound).semitones, size + 12) << compound;
        }
    }
}

// Several names can share a size, and the first row with that size is the preferred one. A4 and d5
// are both 6 semitones, so A4 must come before d5; sorting the table differently can break this.
TEST (MusicalNotesTest, ValidIntervalTableOrderDecidesPreferredNames)
{
    const auto& rows = MusicalNotes::Interval::getValidIntervals();
    ASSERT_EQ (rows.size(), 28);
    auto firstNameOfSize = [&] (int size)
    {
        for (const auto& row : rows)
            if (row.second == size)
                return row.first;
        return juce::String();
    };
    const char* preferred[] = { "P1", "m2", "M2", "m3", "M3", "P4", "A4", "P5", "m6", "M6", "m7", "M7", "P8", "A8" };
    for (int size = 0; size <= 13; ++size)
        EXPECT_EQ (firstNameOfSize (size), preferred[size]) << size;
    EXPECT_EQ (firstNameOfSize (-1), "d1");
}

TEST (MusicalNotesTest, ScalesGiveTheWorkedNotes)
{
    const juce::String major = "P1, M2, M3, P4, P5, M6, M7, P8";
    struct Case
    {
        int octave;
        const char* key;
        juce::String intervals;
        const char* notes;
    };
    // A note is (octave + 2) * 12 + pitch class + interval size, clamped to 0..127. For octave 2
    // and "G" the first note is 48 + 7 = 55, while octave 8 and "B" give 131, clamped to 127. A
    // list that stops short of the octave gets a closing P8, so "P1" gives "48, 60", but a list
    // without tokens stays empty.
    const Case cases[] = {
        { 2, "C", major, "48, 50, 52, 53, 55, 57, 59, 60" },
        { 2, "G", major, "55, 57, 59, 60, 62, 64, 66, 67" },
        { 2, "D", "P1, M2, m3, P4, P5, m6, m7, P8", "50, 52, 53, 55, 57, 58, 60, 62" },
        { 3, "C", "P1, M2, M3, P5, M6, P8, M9, M10", "60, 62, 64, 67, 69, 72, 74, 76" },
        { 3, "A", "P1, m3, P4, P5, m7, P8, m10, P11", "69, 72, 74, 76, 79, 81, 84, 86" },
        { 2, "C", "P1, M2, M3, P4, P5, M6, M7", "48, 50, 52, 53, 55, 57, 59, 60" },
        { 2, "H", major, "47, 49, 51, 52, 54, 56, 58, 59" },
        { 8, "B", major, "127, 127, 127, 127, 127, 127, 127, 127" },
        { -2, "C", "d1, P1, M2", "0, 0, 2, 12" },
        { 2, "C", "P1", "48, 60" },
        { 2, "C", "", "" },
        { 2, "C", " , ,", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::MidiScale (c.octave, c.key, c.intervals).toString(), c.notes)
            << c.octave << " " << c.key << " " << c.intervals;
}

TEST (MusicalNotesTest, ScaleNormalisesRootAndOctave)
{
    // The unknown key counts as -1, one semitone below C of octave 2. That is note 47, stored as
    // root 11 in octave 1 so that the root stays a valid pitch class.
    const MusicalNotes::MidiScale belowC (2, "H", "P1");
    EXPECT_EQ (belowC.rootNote, 11);
    EXPECT_EQ (belowC.octave, 1);
    // The added P8 makes two intervals. The size must hold before the second one is read by
    // reference.
    ASSERT_EQ (belowC.intervals.size(), 2);
    EXPECT_EQ (belowC.intervals.getReference (1).getShortName(), "P8");

    const MusicalNotes::MidiScale endsOnOctave (3, "E", "P1, P8");
    // The list already ends on P8, so no second one is added.
    EXPECT_EQ (endsOnOctave.intervals.size(), 2);
    EXPECT_EQ (endsOnOctave.rootNote, 4);
    EXPECT_EQ (endsOnOctave.octave, 3);
}
} // namespace
