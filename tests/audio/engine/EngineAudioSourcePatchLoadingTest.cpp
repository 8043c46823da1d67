/*
 * Loads preset trees into an EngineAudioSource and checks which are refused, what bytes the patch
 * blocks hold afterwards and what is reported. Loader gives each test a source with no pending
 * update flags and collects the messages of the source and of its sample set managers. The helper
 * functions build presets with chosen version data or kit children, which go in through
 * readPatchValueTree with a part number: 0 to 2 for the synths, 3 for the kit and 4 for the mixer.
 * A load that succeeds raises the flag 1 << part, and the tests read that flag beside the stored
 * bytes.
 */
#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"

#include "support/EnginePresetTrees.h"

#include <gtest/gtest.h>

#include <memory>

using namespace EnginePresetTrees;

namespace
{
// The message callbacks hold the address of this object, so a Loader has to stay where it was
// built.
struct Loader
{
    std::unique_ptr<EngineAudioSource> s = std::make_unique<EngineAudioSource>();
    juce::StringArray messages, managerMessages;

    Loader()
    {
        // Cleared so that the flags a test reads later come from its own loads and not from the
        // construction of the source.
        s->updateFlags = 0;
        s->onMessage = [this] (const juce::String& m) { messages.add (m); };
        for (auto* m : s->sampleSetManagers)
            m->onMessage = [this] (const juce::String& t) { managerMessages.add (t); };
    }
};

// Adds the version data to the patch inside the preset. A ValueTree is a shared handle, so the
// caller's tree changes too even though it is passed by value; tests that reuse a preset pass
// createCopy().
juce::ValueTree withCompatibility (juce::ValueTree sound, std::initializer_list<std::pair<const char*, int>> values)
{
    juce::ValueTree c ("Compatibility");
    for (const auto& [name, v] : values)
        c.setProperty (name, v, nullptr);
    sound.getChild (0).appendChild (c, nullptr);
    return sound;
}

// A negative index leaves the property out altogether, both for the shaker, which has none, and
// for testing a child without one.
juce::ValueTree kitChild (const char* type, int index, std::initializer_list<std::pair<const char*, int>> values)
{
    juce::ValueTree c (type);
    if (index >= 0)
        c.setProperty ("index", index, nullptr);
    for (const auto& [name, v] : values)
        c.setProperty (name, v, nullptr);
    return c;
}

juce::ValueTree kitWith (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree kit ("KitPatch");
    for (const auto& c : children)
        kit.appendChild (c, nullptr);
    return soundPreset ("Kit", kit);
}
} // namespace

TEST (EngineAudioSourcePatchLoadingTest, RefusedTreesReportTheirTextsAndChangeNothing)
{
    const auto lead = synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch);
    struct Case
    {
        int part;
        juce::ValueTree tree;
        const char* message;
    };
    // The limits lie just below these values: 1.13 is refused while 1.12 passes in the next test,
    // and 17 sample drums are refused while 16 pass.
    const Case cases[] = {
        { 1, soundPreset ("x", juce::ValueTree ("KitPatch")), "part1: ValueTree does not contain valid SynthPatch" },
        { 0, withCompatibility (lead.createCopy(), { { "audioEngineMajor", 1 }, { "audioEngineMinor", 13 } }),
          "part0: SynthPatch not compatible" },
        { 2, withCompatibility (lead.createCopy(), { { "audioEngineMajor", 2 }, { "audioEngineMinor", 0 } }),
          "part2: SynthPatch not compatible" },
        { 3, soundPreset ("x", juce::ValueTree ("SynthPatch")), "part3: ValueTree does not contain valid KitPatch" },
        { 3, withCompatibility (kitWith ({}), { { "numSampleDrums", 17 } }), "part3: KitPatch not compatible" },
        { 3, withCompatibility (kitWith ({}), { { "numDrums", 6 } }), "part3: KitPatch not compatible" },
        { 4, soundPreset ("x", juce::ValueTree ("SynthPatch")), "mixer: ValueTree does not contain valid MixPatch" },
        { 4, withCompatibility (mixPreset (EnginePatchDefaults::defaultMixerParams), { { "audioEngineMajor", 3 } }),
          "mixer: MixPatch not compatible" },
    };
    for (const auto& c : cases)
    {
        // A new source for each case, so that a single message and untouched flags can be expected
        // every time.
        Loader l;
        l.s->readPatchValueTree (c.part, c.tree, {});
        ASSERT_EQ (l.messages.size(), 1) << c.message;
        EXPECT_EQ (l.messages[0], c.message);
        EXPECT_EQ (l.s->updateFlags.load(), 0) << c.message;
        // A refused preset must not leave its name in the engine state either.
        EXPECT_FALSE (l.s->engineState.hasProperty ("part" + juce::String (c.part) + "name"));
    }

    Loader quiet; // not a "SoundPreset", or an empty tree: nothing at all
    quiet.s->readPatchValueTree (4, {}, {});
    quiet.s->readPatchValueTree (0, lead.getChild (0), {});
    EXPECT_TRUE (quiet.messages.isEmpty());
    EXPECT_EQ (quiet.s->updateFlags.load(), 0);
}

TEST (EngineAudioSourcePatchLoadingTest, VersionsThatPass)
{
    const auto lead = synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch);
    // The minor number counts only within the same major one: 0.99 passes although 99 is greater
    // than 12.
    for (auto v : { std::pair { 1, 12 }, std::pair { 0, 99 } })
    {
        Loader l;
        l.s->readPatchValueTree (0,
                                 withCompatibility (lead.createCopy(), { { "audioEngineMajor", v.first },
                                                                         { "audioEngineMinor", v.second } }),
                                 {});
        EXPECT_TRUE (l.messages.isEmpty());
        EXPECT_EQ (l.s->updateFlags.load(), 1);
        EXPECT_EQ (l.s->synthPatches[0][SynthParam::synthMode], 4);
    }
    Loader kit;
    kit.s->readPatchValueTree (3, withCompatibility (kitWith ({}), { { "numSampleDrums", 16 } }), {});
    EXPECT_TRUE (kit.messages.isEmpty());
}

TEST (EngineAudioSourcePatchLoadingTest, SynthBytesReadAsLeadingIntegersAndMissingOnesAsZero)
{
    Loader l;
    juce::ValueTree patch ("SynthPatch");
    patch.setProperty ("osc1Detune", "-5", nullptr);
    patch.setProperty ("osc1Mix", "300", nullptr);
    patch.setProperty ("ringMod", "62.9", nullptr);
    patch.setProperty ("mode", "Lead", nullptr);
    l.s->synthPatches[0][12] = 7; // a reserved byte keeps what it held
    l.s->readPatchValueTree (0, soundPreset ("S", patch), {});
    // Values are cut to their lowest eight bits: -5 is stored as 256 - 5 = 251 and 300 as 300 -
    // 256 = 44. The fraction of 62.9 is dropped.
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::osc1Detune], 251);
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::osc1Mix], 44);
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::ringMod], 62);
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::envSelect], 0);
    // This property is missing from the tree, and a missing one is stored as 0 instead of keeping
    // the old byte.
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::osc2Mix], 0);
    EXPECT_EQ (l.s->synthPatches[0][12], 7);
}

TEST (EngineAudioSourcePatchLoadingTest, TheEngineSeesEveryByteWithinItsRangeWhileTheBlocksKeepWhatWasWritten)
{
    Loader l;
    juce::ValueTree patch ("SynthPatch");
    // A 40-digit number whose lowest byte reads as 127 octaves up.
    patch.setProperty ("octave", "0000000000000000000000000000000319057791loop555239", nullptr);
    patch.setProperty ("osc1Detune", "-128", nullptr);
    l.s->readPatchValueTree (0, soundPreset ("Lead", patch), {});
    // From the instrument: bytes written straight into a block.
    const uint8_t mixerBytes[] = { 255, 255, 255 };
    l.s->writePatchBytes (4, 0, mixerBytes, 3);
    // Carries the written blocks over to the engine; the range limits show in the engine's copies,
    // not in the source's own blocks.
    l.s->doPartUpdates();

    EXPECT_EQ (l.s->synthPatches[0][SynthParam::octave], 127);
    EXPECT_EQ (l.s->synthPatches[0][SynthParam::osc1Detune], 128);
    const SynthPatch& engineCopy = *l.s->engine.synthPatches[0];
    const MixerPatch& engineMixer = *l.s->engine.currentMixerPatch;
    // Walks both parameter tables beside the engine's bytes. Reserved rows have no range to keep,
    // so they are left out.
    for (const auto& [table, bytes] : { std::pair { &synth_voice_parameters, engineCopy.bytes },
                                        std::pair { &mixer_parameters, engineMixer.bytes } })
        for (int i = 0; i < table->numRows; ++i)
            EXPECT_TRUE ((*table)[i].isReserved() || (*table)[i].accepts (bytes[i])) << (*table)[i].id;
    // The block still holds 127, as checked above, while the engine's copy stops at the row's
    // maximum.
    EXPECT_EQ (engineCopy.s (SynthParam::octave), synth_voice_parameters[SynthParam::octave].max);
    EXPECT_EQ (l.s->mixerPatch[0], 255);

    const uint8_t note[] = { 60, 100 };
    // Nothing is compared after this: the note and the eight blocks only have to run to their end
    // with the limited values.
    l.s->engine.parse1Message (0, 0x90, note, 2);
    for (int b = 0; b < 8; ++b)
        l.s->engine.renderBlock (true);
}

TEST (EngineAudioSourcePatchLoadingTest, MixerRangesAndTheOldVersionsZeroLevels)
{
    {
        Loader l;
        juce::ValueTree mix ("MixPatch");
        mix.setProperty ("partMixes0_level", 10, nullptr);
        mix.setProperty ("partMixes0_pan", -128, nullptr);
        // A value unlike the default of 200, so that the check below can tell a reset from a byte
        // left alone.
        l.s->mixerPatch[MixerParam::drumsLevel] = 3;
        l.s->readPatchValueTree (4, soundPreset ("M", mix), {});
        ASSERT_EQ (l.messages.size(), 1);
        EXPECT_EQ (l.messages[0], "mixer: invalid MixPatch data");
        // The refused mixer raises no flag, although its block has already changed: loading puts
        // the defaults in first and then reads property by property until the bad pan.
        EXPECT_EQ (l.s->updateFlags.load(), 0);
        EXPECT_EQ (l.s->mixerPatch[MixerParam::partMixes0_level], 10); // read before the bad value
        EXPECT_EQ (l.s->mixerPatch[MixerParam::drumsLevel], 200);      // back to the defaults
    }
    {
        Loader l;
        juce::ValueTree mix ("MixPatch");
        mix.setProperty ("delayLevel", 0, nullptr);
        mix.setProperty ("reverbLevel", 0, nullptr);
        mix.setProperty ("partMixes1_pan", -20, nullptr);
        // A mixer marked as version 1.0 has its zero delay and reverb levels replaced by 100 and
        // 149, while the pan is taken as written.
        l.s->readPatchValueTree (
            4, withCompatibility (soundPreset ("M", mix), { { "audioEngineMajor", 1 }, { "audioEngineMinor", 0 } }),
            {});
        EXPECT_TRUE (l.messages.isEmpty());
        EXPECT_EQ (l.s->mixerPatch[MixerParam::delayLevel], 100);
        EXPECT_EQ (l.s->mixerPatch[MixerParam::reverbLevel], 149);
        EXPECT_EQ (l.s->mixerPatch.s (MixerParam::partMixes1_pan), -20);
        // Part 4 is the mixer, so its flag is 1 << 4 = 16.
        EXPECT_EQ (l.s->updateFlags.load(), 16);
    }
}

TEST (EngineAudioSourcePatchLoadingTest, KitChildrenPrioritiesAndNotes)
{
    struct Case
    {
        const char* name;
        std::vector<juce::ValueTree> children;
        std::vector<std::pair<int, int>> places; // slot, expected place
    };
    // The stored values are ranks, not the priorities from the tree: a lone priority of 5 still
    // gives place 0. Slots with a priority come first, equal ones in slot order, so drum 2
    // precedes the shaker in slot 8. The slots without one follow in their own order, which puts
    // slots 0, 1 and 3 at places 2, 3 and 4.
    const Case cases[] = {
        { "no priorities: slot order", {}, { { 0, 0 }, { 8, 8 }, { 24, 24 } } },
        { "drum 0 at 5, nothing else",
          { kitChild ("DrumPatch", 0, { { "priority", 5 } }) },
          { { 0, 0 }, { 1, 1 }, { 24, 24 } } },
        { "shaker 3 and drum 2 at 3",
          { kitChild ("ShakerPatch", -1, { { "priority", 3 } }), kitChild ("DrumPatch", 2, { { "priority", 3 } }) },
          { { 2, 0 }, { 8, 1 }, { 0, 2 }, { 1, 3 }, { 3, 4 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Loader l;
        juce::ValueTree kit ("KitPatch");
        // A tree can have only one parent, so each child goes in as a copy and the case's own tree
        // stays unattached.
        for (const auto& child : c.children)
            kit.appendChild (child.createCopy(), nullptr);
        l.s->readPatchValueTree (3, soundPreset ("K", kit), {});
        for (const auto& [slot, place] : c.places)
            EXPECT_EQ (l.s->kitPatch.priorities[slot], place) << slot;
    }

    Loader l;
    l.s->kitPatch.midiNotes[0] = 99; // moved by an earlier kit
    l.s->kitPatch.sampleDrums[5][SampleDrumParam::ampVelocity] = 77;
    l.s->readPatchValueTree (
        3,
        kitWith ({ kitChild ("DrumPatch", 1, { { "grit", 9 }, { "note", 50 }, { "midiNote", 61 } }),
                   kitChild ("SampleDrumPatch", 2, { { "ampVelocity", 33 }, { "level", 90 } }) }),
        {});
    // Drum 0 is not in the tree, yet its key returns to the default 36; the keys are not carried
    // over from the kit before.
    EXPECT_EQ (l.s->kitPatch.midiNotes[0], 36);
    EXPECT_EQ (l.s->kitPatch.midiNotes[1], 61);
    EXPECT_EQ (l.s->kitPatch.drums[1][DrumParam::grit], 9);
    // Drum 1 is in the tree without this property, so it becomes 0. That differs from sample drum
    // 5 below, which has no child at all and keeps its bytes.
    EXPECT_EQ (l.s->kitPatch.drums[1][DrumParam::ampVelocity], 0);
    // The two properties go to different places: "note" to drumNotes and "midiNote" to the key
    // that plays the drum.
    EXPECT_EQ (l.s->kitPatch.drumNotes[1], 50);
    EXPECT_EQ (l.s->kitPatch.sampleDrums[2][SampleDrumParam::ampVelocity], 33);
    // The level belongs to the mix entry of the sample drum, not to its voice bytes.
    EXPECT_EQ (l.s->kitPatch.sampleDrumMixes[2].level, 90);
    EXPECT_EQ (l.s->kitPatch.sampleDrums[5][SampleDrumParam::ampVelocity], 77); // not in the tree: kept
}

TEST (EngineAudioSourcePatchLoadingTest, KitChildrenOutsideTheKitAreSkippedAndReported)
{
    Loader l;
    const KitPatch before = l.s->kitPatch;
    l.s->readPatchValueTree (3,
                             kitWith ({ kitChild ("DrumPatch", 5, { { "grit", 9 } }), kitChild ("CymbalPatch", 3, {}),
                                        kitChild ("SampleDrumPatch", 16, {}), kitChild ("SampleDrumPatch", -1, {}),
                                        kitChild ("DrumPatch", 4, { { "grit", 1 } }) }),
                             {});
    // The three messages are for drum 5, cymbal 3 and sample drum 16, each one past the last valid
    // index. The child without an index and drum 4 load quietly.
    EXPECT_EQ (l.messages.size(), 3);
    EXPECT_TRUE (l.messages[0].startsWith ("part3: DrumPatch index 5"));
    EXPECT_EQ (l.s->kitPatch.drums[4][DrumParam::grit], 1);
    // A child without "index" is index 0.
    EXPECT_EQ (std::memcmp (&l.s->kitPatch.drums[0], &before.drums[0], sizeof (DrumVoicePatch) * 4), 0);
    // Skipped children do not refuse the kit: the flag 1 << 3 = 8 is still raised.
    EXPECT_EQ (l.s->updateFlags.load(), 8);
}

TEST (EngineAudioSourcePatchLoadingTest, SampleSetsAreClearedCopiedAndCheckedForTheirPath)
{
    Loader l;
    auto& manager = *l.s->sampleSetManagers[2];
    auto preset = synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch);
    juce::ValueTree set ("SampleSet");
    set.setProperty ("name", "Mine", nullptr);
    set.setProperty ("noteThresholds", "40", nullptr);
    juce::ValueTree own ("SampledSound");
    own.setProperty ("sampleIndex", "0", nullptr);
    own.setProperty ("fileName", "missing.wav", nullptr);
    set.appendChild (own, nullptr);
    preset.appendChild (set, nullptr);

    // The preset has a sample set but no folder to load it from, so the synth bytes load while the
    // set is reported and stays empty.
    l.s->readPatchValueTree (2, preset, {});
    ASSERT_EQ (l.managerMessages.size(), 1);
    EXPECT_EQ (l.managerMessages[0], "p2.sampleset path does not exist: ");
    EXPECT_EQ (l.s->updateFlags.load(), 4); // the block still loads
    EXPECT_EQ (manager.sampleSetNode.getChildWithName ("SampleSet").getNumChildren(), 0);

    // TemporaryFile only supplies an unused name, so the folder has to be created before the path
    // can be found.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // Drops the message of the first load, so that the count below belongs to the second one.
    l.managerMessages.clear();
    l.s->readPatchValueTree (2, preset, folder.getFile().getFullPathName());
    const auto target = manager.sampleSetNode.getChildWithName ("SampleSet");
    EXPECT_EQ (target["name"].toString(), "Mine");
    EXPECT_EQ (target["localDirectory"].toString(), folder.getFile().getFullPathName());
    // The set is copied into the manager's tree even though its one file cannot be opened; the
    // failure shows only in the messages, one for the file and one with the total.
    EXPECT_EQ (target.getNumChildren(), 1);
    ASSERT_EQ (l.managerMessages.size(), 2);
    EXPECT_TRUE (l.managerMessages[0].contains (" couldn't open "));
    EXPECT_EQ (l.managerMessages[1], "p2.sampleset loaded 0 of 1 samples");

    auto plain = synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch); // no set: the part's set is cleared
    l.s->readPatchValueTree (2, plain, {});
    // Both the sounds and the thresholds of the earlier set must be gone, or the part would keep
    // playing by the ranges of a preset that is no longer loaded.
    EXPECT_EQ (manager.sampleSetNode.getChildWithName ("SampleSet").getNumChildren(), 0);
    EXPECT_EQ (manager.sampleSetNode.getChildWithName ("SampleSet")["noteThresholds"].toString(), "");
}
