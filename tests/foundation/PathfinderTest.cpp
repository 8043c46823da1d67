/*
 * Resolves the program's folders and files through Pathfinder and compares them with paths below a
 * temporary home. A TemporaryHome comes first in each test, so that lookups land inside it; tests
 * that expect an error also record the log. Besides the plain locations, the tests cover what
 * happens with unusable XDG variables, names that would leave their folder, and a file standing
 * where a folder belongs.
 */
#include "foundation/Pathfinder.h"
#include "support/LogLineRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
juce::String relative (const juce::File& f, const TemporaryHome& home)
{
    return f == juce::File() ? juce::String ("<none>") : f.getRelativePathFrom (home.getFolder());
}
} // namespace

TEST (PathfinderTest, FoldersFollowHomeAndXdgAndAreCreatedWhenAsked)
{
    TemporaryHome home;
    Pathfinder common (Pathfinder::commonDocuments, "Common");
    Pathfinder user (Pathfinder::userDocuments, "Common");

    struct Row
    {
        const char* what;
        std::function<juce::File()> get;
        const char* expected;
        bool created;
    };
    // The getters run later, in row order, and that order matters: "songs, not created" must come
    // before "songs", which creates the same folder and would make the earlier expectation of
    // false fail.
    const Row rows[] = {
        { "shared folder", [&] { return common.getFolder(); }, ".local/share/Nuvrasol/Common", true },
        { "user folder", [&] { return user.getFolder(); }, "Documents/Nuvrasol/Common", true },
        { "songs, not created", [&] { return user.getSongPath (false); }, "Documents/Nuvrasol/Common/Songs", false },
        { "presets of a part, not created", [&] { return common.getPresetPath (LumoModeId::Drums, false); },
          ".local/share/Nuvrasol/Common/Presets/Drum", false },
        { "songs", [&] { return user.getSongPath (true); }, "Documents/Nuvrasol/Common/Songs", true },
        { "top-level presets", [&] { return user.getTopLevelPresetPath (true); }, "Documents/Nuvrasol/Common/Presets",
          true },
        { "chord presets", [&] { return user.getPresetPath (LumoModeId::Chords, true); },
          "Documents/Nuvrasol/Common/Presets/Chord", true },
        { "mixer presets", [&] { return user.getPresetPath (LumoModeId::Mixer, true); }, "<none>", false },
        { "sample pools", [&] { return user.getSamplePath ({}, true); }, "Documents/Nuvrasol/Common/SamplePools",
          true },
        { "one pool", [&] { return user.getSamplePath ("User", true); }, "Documents/Nuvrasol/Common/SamplePools/User",
          true },
        { "settings folder", [] { return Pathfinder::getCommonLumoPath(); }, "Documents/Nuvrasol/Lumo", true },
        { "audio settings", [] { return Pathfinder::getAudioPropertiesFile(); },
          "Documents/Nuvrasol/Lumo/audio.properties", false },
        { "update tools", [] { return Pathfinder::getFirmwareUpdateUtilitiesPath(); },
          ".local/share/Nuvrasol/Lumo/UpdateUtilities", true },
        { "recording", [] { return Pathfinder::getRecordingTempPath(); }, ".cache/Lumo 2/Record", true },
        { "update", [] { return Pathfinder::getUpdateTempPath(); }, ".cache/Lumo 2/Update", true },
    };

    for (const auto& row : rows)
    {
        const auto f = row.get();
        EXPECT_EQ (relative (f, home), juce::String (row.expected)) << row.what;
        if (f != juce::File())
        {
            EXPECT_EQ (f.isDirectory(), row.created) << row.what;
        }
    }
}

TEST (PathfinderTest, RelativeXdgVariablesAreIgnored)
{
    TemporaryHome home;
    // One variable is relative and the other empty; both must count as unset, giving .local/share
    // and .cache under the home. They are set after TemporaryHome so that they are the values in
    // force at the lookup.
    setenv ("XDG_DATA_HOME", "relative/share", 1);
    setenv ("XDG_CACHE_HOME", "", 1);
    EXPECT_EQ (Pathfinder (Pathfinder::commonDocuments, {}).getFolder(),
               home.getFolder().getChildFile (".local/share/Nuvrasol"));
    EXPECT_EQ (Pathfinder::getUpdateTempPath(), home.getFolder().getChildFile (".cache/Lumo 2/Update"));
}

TEST (PathfinderTest, TempPresetIsCreatedOnceAndKeepsItsContent)
{
    TemporaryHome home;
    const auto f = Pathfinder::getTempPreset ("Kick_0123.xml");
    EXPECT_EQ (f, home.getFolder().getChildFile (".cache/Lumo 2/TempContent/Kick_0123.xml"));
    ASSERT_TRUE (f.existsAsFile());
    EXPECT_EQ (f.getSize(), 0);

    // The second request for the same name must neither empty the file nor add a numbered sibling,
    // hence the text is still "kept" and the folder holds one file.
    ASSERT_TRUE (f.replaceWithText ("kept"));
    EXPECT_EQ (Pathfinder::getTempPreset ("Kick_0123.xml").loadFileAsString(), "kept");
    EXPECT_EQ (f.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (PathfinderTest, NamesThatLeaveTheirFolderAreRefused)
{
    TemporaryHome home;
    LogLineRecorder log;
    Pathfinder user (Pathfinder::userDocuments, "Common");
    const auto outside = home.getFolder().getChildFile ("outside");

    // JUCE resolves "..", absolute paths and "~" when a child path is built, so simply appending
    // these names could end outside the intended folder. "a/b" stays inside but names a subfolder,
    // and is refused too.
    for (const juce::String name : { "..", ".", "../outside", "a/b", "/tmp/outside", "~/outside", "" })
    {
        EXPECT_EQ (Pathfinder::getTempPreset (name), juce::File()) << name;
        // An empty pool name is valid for getSamplePath: it asks for the SamplePools folder
        // itself, as the folder table above does with {}.
        if (name.isNotEmpty())
        {
            EXPECT_EQ (user.getSamplePath (name, true), juce::File()) << name;
        }
    }
    // Refusal has to come before any folder is created: neither "outside" nor the "a" of "a/b" may
    // appear on disk.
    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (home.getFolder().getChildFile (".cache/Lumo 2/TempContent").getChildFile ("a").exists());
    EXPECT_TRUE (log.find ("(Pathfinder) -> ERROR --- Refusing").isNotEmpty());
}

TEST (PathfinderTest, AFileWhereAFolderBelongsIsLoggedAndTheFileReturned)
{
    TemporaryHome home;
    LogLineRecorder log;
    Pathfinder user (Pathfinder::userDocuments, "Common");
    // getFolder() creates the user folder on the way, so the text file can be put in the place of
    // Songs.
    ASSERT_TRUE (user.getFolder().getChildFile ("Songs").replaceWithText ("not a folder"));

    const auto songs = user.getSongPath (true);
    // The path comes back although no folder could be made there, so a caller that needs the
    // folder must test isDirectory() itself.
    EXPECT_EQ (songs, user.getFolder().getChildFile ("Songs"));
    EXPECT_FALSE (songs.isDirectory());
    EXPECT_TRUE (log.find ("(Pathfinder) -> ").isNotEmpty());
}
