/*
 * Checks the functions that build, read, clean and number file names, mostly through tables that
 * pair an input with the exact result expected. The length rules run through all of it: a name is
 * cut in front of its ending, so the UUID, extension or number that identifies it survives. The
 * name builder and the UUID reader are also run against each other, so a change to the format of
 * one has to be matched in the other.
 */
#include "foundation/FileNames.h"
#include "foundation/FileCommsHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const juce::Uuid someUuid ("0123456789abcdef0123456789abcdef");
// The same digits as someUuid, as text, so that expected names can be put together without calling
// the code under test.
const juce::String hex32 = "0123456789abcdef0123456789abcdef";
} // namespace

TEST (FileNamesTest, UuidFileNamesRoundTrip)
{
    struct Row
    {
        juce::String name, extension;
        int maximumLength;
        juce::String expected;
    };
    // The tail of underscore, 32 digits and ".wav" takes 37 characters, so a maximum of 63 leaves
    // 26 for the base and a maximum of 37 leaves none. The tail is never cut: with the
    // 17-character extension it takes 50 and goes past the maximum of 40.
    const Row rows[] = {
        { "Kick", ".wav", 63, "Kick_" + hex32 + ".wav" },
        { "abcdefghijklmnopqrstuvwxyz0123456789", ".wav", 63, "abcdefghijklmnopqrstuvwxyz_" + hex32 + ".wav" },
        { "Preset", ".xml", 77, "Preset_" + hex32 + ".xml" },
        { "Name", ".wav", 37, "_" + hex32 + ".wav" },
        { "Name", ".toolongextension", 40, "_" + hex32 + ".toolongextension" },
    };
    for (const auto& row : rows)
    {
        const auto made = makeFileNameWithUUID (row.name, row.extension, row.maximumLength, someUuid);
        EXPECT_EQ (made, row.expected);
        EXPECT_EQ (getUUIDFromFileName (made), someUuid) << made;
        for (int i = 0; i < 5; ++i)
        {
            const juce::Uuid fresh;
            EXPECT_EQ (getUUIDFromFileName (makeFileNameWithUUID (row.name, row.extension, row.maximumLength, fresh)),
                       fresh);
        }
    }
    EXPECT_EQ (makeFileNameWithUUID ("abcdefghijklmnopqrstuvwxyz0123456789", ".wav", 63, someUuid).length(), 63);
}

TEST (FileNamesTest, UuidIsReadFromTheLastUnderscoreBeforeTheExtension)
{
    struct Row
    {
        juce::String fileName;
        bool found;
    };
    // What stands between the last underscore and the last dot must be exactly 32 digits. Rows
    // with 31 or 33 digits fail, and so does ".tar.gz", where ".tar" stays attached to the digits.
    // A null UUID is the answer for not found.
    const Row rows[] = {
        { "Kick_" + hex32 + ".wav", true },
        { "My_Kick_" + hex32 + ".wav", true },
        { "Kick_" + hex32, true },
        { "Kick" + hex32 + ".wav", false },
        { "Kick_" + hex32.substring (1) + ".wav", false },
        { "Kick_" + hex32 + "0.wav", false },
        { "Kick_" + hex32 + ".tar.gz", false },
        { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (getUUIDFromFileName (row.fileName), row.found ? someUuid : juce::Uuid::null()) << row.fileName;
}

TEST (FileNamesTest, ProhibitedCharactersAreRemovedAndLongNamesCutBeforeTheirTail)
{
    const juce::String tail = "_" + hex32 + ".wav";
    const juce::String long33 = "abcdefghijklmnopqrstuvwxyz0123456";
    struct Row
    {
        juce::String input, expected;
    };
    // Cleaned names are held to 63 characters. A plain extension is kept as 59 + 4, while in the
    // last row the tail from the underscore is 71 characters long, so the whole base goes and the
    // result stays over the limit.
    const Row rows[] = {
        { "My Kick: 1/2", "MyKick12" },
        { "ok!@#$%^&()-_.", "ok!@#$%^&()-_." },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Bass")), "CafBass" },
        { long33 + tail, long33.substring (0, 26) + tail }, // 70 characters: the 37-character tail stays
        { juce::String::repeatedString ("a", 70) + ".wav", juce::String::repeatedString ("a", 59) + ".wav" },
        { juce::String::repeatedString ("b", 70), juce::String::repeatedString ("b", 63) },
        { "x_" + juce::String::repeatedString ("c", 70), "_" + juce::String::repeatedString ("c", 70) },
    };
    for (const auto& row : rows)
        EXPECT_EQ (removeFileNameProhibitedCharacters (row.input, 0), row.expected) << row.input;
}

TEST (FileNamesTest, NextAvailableNameNumbersAndCutsTheBase)
{
    std::set<juce::String> taken;
    auto isTaken = [&] (const juce::String& s) { return taken.count (s) > 0; };

    EXPECT_EQ (getNextAvailableName ("Song", 62, isTaken), "Song");
    taken = { "Song", "Song (1)" };
    EXPECT_EQ (getNextAvailableName ("Song", 62, isTaken), "Song (2)");

    const auto base62 = juce::String::repeatedString ("x", 62);
    taken = { base62 };
    // The suffix " (1)" takes 4 of the 62 characters, so the base is cut to 58 before the number
    // is added.
    EXPECT_EQ (getNextAvailableName (base62, 62, isTaken), juce::String::repeatedString ("x", 58) + " (1)");

    int calls = 0;
    // A predicate that refuses every candidate shows that the search ends, with an empty name as
    // the sign of failure.
    EXPECT_EQ (getNextAvailableName ("Song", 62,
                                     [&] (const juce::String&)
                                     {
                                         ++calls;
                                         return true;
                                     }),
               juce::String());
    EXPECT_EQ (calls, 9999); // the base and the numbers 1 to 9998
}

TEST (FileNamesTest, InstrumentNameCheck)
{
    struct Row
    {
        juce::String name;
        bool valid;
    };
    // Two dots are refused only as a whole path component: "a..b/c" and "..." pass,
    // "/SamplePools/.." does not. An empty name counts as valid.
    const Row rows[] = {
        { "", true },
        { "/Presets/Drum", true },
        { "/SamplePools/User/Set_1", true },
        { "Kick!@#$%^&()-_.wav", true },
        { "...", true },
        { "a..b/c", true },
        { "My Kick", false },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), false },
        { "a:b", false },
        { "..", false },
        { "/Presets/../../etc", false },
        { "../x", false },
        { "/SamplePools/..", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (FileCommsHelpers::isValidName (row.name), row.valid) << row.name;

    EXPECT_STREQ (FileCommsHelpers::PathSeparatorString, "/");
    EXPECT_EQ (juce::String (FileCommsHelpers::ValidFileNameCharacters).length(), 10 + 52 + 12);
}
