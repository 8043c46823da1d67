/*
 * Pins down how a preset is built, wrapped, queried, saved and loaded. The first two tests start
 * from a mode, which fills the tree with defaults, and compare the result with fixture files and
 * expected children. The other three start from an invalid or given tree, which stays without
 * defaults, so that a test holds just what it adds or loads. Queries are checked against the
 * preset's public value tree, which the tests also edit directly. Each test makes its own presets,
 * and those that write files do so in a temporary home.
 */
#include "content/library/PresetEntry.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
juce::File fixture (const juce::String& name)
{
    return juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("library").getChildFile (name);
}

// A file that can't be read gives an empty block, not a failure, so the caller first asserts that
// the save succeeded and the fixture exists; otherwise two empty blocks could compare equal.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

TEST (PresetEntry, NewPresetOfEachPartSavesByteForByteAsTheFixture)
{
    TemporaryHome home;
    // Walks the modes as consecutive integers, both ends included. Each name that getName returns
    // needs its own fixture, "Default" plus that name, and a mode added after Lead is not covered
    // until the bound moves.
    for (int part = LumoMode::Invalid; part <= LumoMode::Lead; ++part)
    {
        const auto name = LumoMode::getName (part);
        PresetEntry preset ((LumoMode::ModeId) part);
        preset.setURL (juce::URL ("lumo://S/Presets/x.nuvrapreset"));
        const auto saved = home.getFolder().getChildFile (name + ".nuvrapreset");
        ASSERT_TRUE (preset.saveToDisk (saved).wasOk()) << name;

        const auto expected = fixture ("Default" + name + ".nuvrapreset");
        ASSERT_TRUE (expected.existsAsFile()) << expected.getFullPathName();
        EXPECT_TRUE (bytesOf (saved) == bytesOf (expected)) << name << "\n" << saved.loadFileAsString();
    }
}

TEST (PresetEntry, DefaultTreeHasThePartsSoundAndTuning)
{
    PresetEntry drums (LumoMode::Drums);
    EXPECT_EQ (drums.valueTree.getProperty (PresetEntry::modeId).toString(), "Drums");
    // The kit has nine children while the tuning string lists eight numbers, so neither count can
    // be derived from the other.
    const auto kit = drums.getSynthOrKitPatch();
    ASSERT_TRUE (kit.hasType ("KitPatch"));
    EXPECT_EQ (kit.getNumChildren(), 9);
    const auto tuning = drums.valueTree.getChildWithName ("TuningEntry");
    EXPECT_EQ (tuning.getProperty ("type").toString(), "percussion");
    EXPECT_EQ (tuning.getProperty ("tuning").toString(), "36, 38, 42, 49, 43, 45, 70, 51");

    PresetEntry chords (LumoMode::Chords);
    juce::StringArray children;
    for (const auto& child : chords.valueTree)
        children.add (child.getType().toString());
    // Joining the types into one string checks names, number and order at once, and a failure
    // prints the whole list.
    EXPECT_EQ (children.joinIntoString (" "), "Visuals TuningEntry SoundPreset ModifierList SeekerList "
                                              "BezierCurvesEntry GestureCurveAssignmentsEntry "
                                              "EventCurveAssignmentsEntry PatternList");
    EXPECT_EQ (chords.valueTree.getChildWithName ("SoundPreset").getNumChildren(), 1);
    EXPECT_TRUE (chords.getSynthOrKitPatch().hasType ("SynthPatch"));
    EXPECT_EQ (chords.valueTree.getChildWithName ("PatternList").getNumChildren(), 12);

    // The cast forces 7 in as a mode; setMode must then store "Invalid" and not keep "Chords".
    chords.setMode ((LumoMode::ModeId) 7);
    EXPECT_EQ (chords.valueTree.getProperty (PresetEntry::modeId).toString(), "Invalid");

    // "Drum" is a drum preset: the synth patch is not what it plays.
    drums.valueTree.setProperty (PresetEntry::modeId, "Drum", nullptr);
    EXPECT_TRUE (drums.getSynthOrKitPatch().hasType ("KitPatch"));
    // The tree still has its KitPatch, but the mode text decides which patch is returned, and this
    // name selects none.
    drums.valueTree.setProperty (PresetEntry::modeId, "Percussion", nullptr);
    EXPECT_FALSE (drums.getSynthOrKitPatch().isValid());
}

TEST (PresetEntry, WrappingBindsWithoutBuildingTheDefaults)
{
    // Braces are needed: with parentheses this would declare a function taking a function, not a
    // preset.
    PresetEntry fromInvalid { juce::ValueTree() };
    EXPECT_TRUE (fromInvalid.valueTree.hasType (PresetEntry::PresetEntryId));
    EXPECT_EQ (fromInvalid.valueTree.getNumProperties() + fromInvalid.valueTree.getNumChildren(), 0);

    juce::ValueTree holder ("Holder");
    PresetEntry appended (holder);
    // Value trees compare equal when they refer to the same node, so this proves that the wrapper
    // added a child to the holder and is bound to it, not to a copy.
    EXPECT_EQ (holder.getChild (0), appended.valueTree);

    PresetEntry self (appended.valueTree);
    EXPECT_EQ (self.valueTree, appended.valueTree);
}

TEST (PresetEntry, SampleQueriesReadTheFirstSampleSet)
{
    PresetEntry preset { juce::ValueTree() };
    EXPECT_FALSE (preset.usesSamples());
    juce::ValueTree sound (PresetEntry::SoundPresetId), set (PresetEntry::SampleSet);
    sound.appendChild (set, nullptr);
    preset.valueTree.appendChild (sound, nullptr);
    EXPECT_FALSE (preset.usesSamples());

    // The set is already attached to the preset, and a value tree is a shared handle, so entries
    // added here are visible to the preset at once.
    const auto add = [&set] (const char* fileName, const char* folder)
    {
        set.appendChild (juce::ValueTree (PresetEntry::SampledSound)
                             .setProperty (PresetEntry::fileNameId, fileName, nullptr)
                             .setProperty (PresetEntry::subdirectoryId, folder, nullptr),
                         nullptr);
    };
    add ("Kick_0123456789abcdef0123456789abcdef.wav", "Kit A");
    add ("Snare_fedcba9876543210fedcba9876543210.wav", "Kit A");
    add ("Kick_0123456789abcdef0123456789abcdef.wav", "Kit B");
    add ("NoUuid.wav", "Kit C");

    EXPECT_TRUE (preset.usesSamples());
    const auto uuids = preset.getSampleUuids();
    // Four entries give three ids: the name without one is skipped, while the repeated Kick is
    // kept, in order, at 0 and 2.
    ASSERT_EQ (uuids.size(), 3u);
    EXPECT_EQ (uuids[0], uuids[2]);
    // Kick is in both Kit A and Kit B; the first match wins.
    EXPECT_EQ (preset.getSampleSet (juce::Uuid ("0123456789abcdef0123456789abcdef")), "Kit A");
    // The null id must not match NoUuid.wav and return Kit C. The default constructor on the next
    // line makes a random id, which matches no entry.
    EXPECT_EQ (preset.getSampleSet (juce::Uuid::null()), "");
    EXPECT_EQ (preset.getSampleSet (juce::Uuid()), "");
}

TEST (PresetEntry, ChildOrderCarriesNoMeaningWhenReading)
{
    TemporaryHome home;
    const auto write = [&home] (const char* name, const char* body)
    {
        auto f = home.getFolder().getChildFile (name);
        f.replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PresetEntry mode=\"Bass\">") + body +
            "</PresetEntry>");
        return f;
    };
    const auto chainFirst = write ("a.nuvrapreset", "<ModifierChain chainIndex=\"0\"/><SeekerList/>"
                                                    "<SoundPreset name=\"\"><SynthPatch octave=\"3\"/></SoundPreset>");
    const auto chainLater =
        write ("b.nuvrapreset", "<TuningEntry/><ModifierChain chainIndex=\"0\"/>"
                                "<SoundPreset><SynthPatch octave=\"3\"/></SoundPreset><SeekerList/>");
    // Both orders must give the same answers, with a fresh preset for each file so nothing carries
    // over from the first.
    for (const auto& f : { chainFirst, chainLater })
    {
        PresetEntry preset { juce::ValueTree() };
        ASSERT_TRUE (preset.loadFromDisk (f).wasOk());
        EXPECT_EQ ((int) preset.getSynthOrKitPatch().getProperty ("octave"), 3);
        EXPECT_TRUE (preset.valueTree.getChildWithName ("ModifierChain").isValid());
        EXPECT_EQ (preset.getMode(), LumoMode::Bass);
    }
}
} // namespace
