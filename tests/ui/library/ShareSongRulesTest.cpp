/*
 * Checks the plain rules behind the Share Song sheet without opening any view: how long an export
 * lasts, how far the loop count can be stepped, and whether a song may be shared. Songs are built
 * as bare value trees holding only a name, a tempo and loop bar counts, and go straight into the
 * static functions of ShareSongRules. The tests share no state, so they can run in any order.
 */
#include "ui/library/ShareSongRules.h"
#include "device/state/LumoLoopData.h"

#include <gtest/gtest.h>

namespace
{
/** A song of the tempo whose parts loop over the given bar counts (0: no loop). */
juce::ValueTree songWithLoops (double tempo, std::initializer_list<int> barsPerPart, const juce::String& name = "Song")
{
    juce::ValueTree song ("SongEntry");
    song.setProperty ("name", name, nullptr);
    song.setProperty ("tempo", tempo, nullptr);
    // Bar counts are handed out in the order of the part names below: Drums, Bass, Chords, Lead. A
    // shorter list leaves the remaining parts without a loop.
    auto bars = barsPerPart.begin();
    for (const char* part : { "Drums", "Bass", "Chords", "Lead" })
    {
        juce::ValueTree mode ("Mode");
        mode.setProperty ("name", part, nullptr);
        if (bars != barsPerPart.end())
        {
            // A 0 still uses up its place in the list, so { 0, 3 } gives Drums no loop and Bass
            // three bars.
            if (*bars > 0)
            {
                juce::ValueTree loop (LumoLoopData::LoopDataId);
                loop.setProperty (LumoLoopData::NBarsPropertyId, *bars, nullptr);
                mode.appendChild (loop, nullptr);
            }
            ++bars;
        }
        song.appendChild (mode, nullptr);
    }
    return song;
}
} // namespace

TEST (ShareSongRules, SongLengthRoundsEachLoopToWholeSecondsBeforeTheLoopsAddUp)
{
    struct Case
    {
        double tempo;
        std::initializer_list<int> bars;
        int loops;
        const char* expected;
    };
    // A bar counts as four beats: 4 bars at 120 are 16 beats of 0.5 s, or 8 s. In the row at tempo
    // 90 the 8-bar loop lasts 21.33 s, rounds to 21, and three loops make 63 s.
    const Case cases[] = {
        { 120.0, { 4 }, 1, "0:08" }, // 384,000 samples
        { 120.0, { 4 }, 2, "0:16" },
        { 100.0, { 0, 3 }, 3, "0:21" }, // 7.2 s a loop counts as 7, not 21.6 as 22
        { 96.0, { 1 }, 1, "0:02" },     // exactly 2.5 s goes to the even 2
        { 96.0, { 1 }, 2, "0:04" },
        { 90.0, { 2, 8, 3, 1 }, 3, "1:03" }, // the longest part's loop counts
        { 120.0, { 0, 0, 0, 0 }, 1, "0:00" },
        { 120.0, { 0, 0, 0, 0 }, 99, "0:00" },
        { 0.0, { 4 }, 3, "0:00" }, // no tempo, no length
        { 120.0, { 300 }, 1, "10:00" },
        { 120.0, { 4 }, 99, "13:12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShareSongRules::getSongLength (songWithLoops (c.tempo, c.bars), c.loops), c.expected)
            << "tempo " << c.tempo << ", loops " << c.loops;

    // The seconds column shows two digits.
    EXPECT_EQ (ShareSongRules::formatSongLength (120.0f, 4, 1).length(), 4);
    // The length in bars is the longest loop among the parts, not their sum of 14.
    EXPECT_EQ (ShareSongRules::getSongLengthInBars (songWithLoops (90.0, { 2, 8, 3, 1 })), 8);
}

TEST (ShareSongRules, LoopCountStaysBetweenOneAndNinetyNine)
{
    struct Case
    {
        int loops, delta, expected;
    };
    // The sum is clamped rather than refused: 50 + 200 ends at 99 and 50 - 200 at 1.
    const Case cases[] = { { 1, -1, 1 },  { 1, 1, 2 },    { 2, -1, 1 },    { 98, 1, 99 },
                           { 99, 1, 99 }, { 99, -1, 98 }, { 50, 200, 99 }, { 50, -200, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (ShareSongRules::changeLoopCount (c.loops, c.delta), c.expected) << c.loops << " + " << c.delta;
    EXPECT_EQ (ShareSongRules::getLoopsText (1), "x1");
    EXPECT_EQ (ShareSongRules::getLoopsText (99), "x99");
}

TEST (ShareSongRules, ASongMayBeSharedOnlyWhenTheLibraryHoldsASongOfItsVeryName)
{
    juce::ValueTree library ("SongLibrary");
    library.appendChild (songWithLoops (120.0, {}, "Morning"), nullptr);
    library.appendChild (songWithLoops (120.0, {}, "Late Train"), nullptr);

    struct Case
    {
        const char* name;
        bool expected;
    };
    // The name must match exactly: a different case, a trailing space, a mere prefix or an empty
    // name all leave sharing off.
    const Case cases[] = { { "Morning", true },   { "Late Train", true }, { "morning", false },
                           { "Morning ", false }, { "Late", false },      { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (ShareSongRules::isShareEnabled (songWithLoops (120.0, {}, c.name), library), c.expected)
            << "\"" << c.name << "\"";

    // An invalid song and an invalid library both have to answer false.
    EXPECT_FALSE (ShareSongRules::isShareEnabled ({}, library));
    EXPECT_FALSE (ShareSongRules::isShareEnabled (songWithLoops (120.0, {}, "Morning"), {}));
}
