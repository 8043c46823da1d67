/*
 * Checks the edits a sample set makes to itself when an automateOperation node is added to its
 * tree: filling the keyboard and normalising gains. The fixture puts buffers and pitches straight
 * into the manager's slots, writes the range texts and then appends the command. The manager
 * answers during that append, so the tests read the changed texts, slots and gains right after it,
 * without running a message loop. Slots and texts must therefore be in place before the command.
 */
#include "audio/sampling/SampleSetAutomation.h"

#include "audio/sampling/SampleSetManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A manager of one part with slots filled by hand and a command node
        to add. */
struct AutomationFixture
{
    juce::ValueTree engineState { "NuvrasolAudioEngine" };
    std::unique_ptr<SampleSetManager> m;
    juce::StringArray messages;

    explicit AutomationFixture (int part)
    {
        m = std::make_unique<SampleSetManager> (engineState, part,
                                                [] (int, const stSampleSet*, const short**) { return true; });
        m->onMessage = [this] (const juce::String& t) { messages.add (t); };
    }

    juce::ValueTree setTree() { return m->sampleSetNode.getChildWithName ("SampleSet"); }

    /** Slot s with frames of a constant level and a sound naming it. */
    void addSlot (int s, int frames, float pitch, int16_t level = 8000)
    {
        juce::ValueTree sound ("SampledSound");
        sound.setProperty ("sampleIndex", juce::String (s), nullptr);
        sound.setProperty ("name", "S" + juce::String (s), nullptr);
        sound.setProperty ("pitch", juce::String (pitch), nullptr);
        // Appended before the buffer and the info are filled in, so that nothing the manager does
        // about the new child can overwrite them.
        setTree().appendChild (sound, nullptr);
        m->sampleBuffers[s] = new RefCountedBuffer16 ((uint32_t) frames);
        for (int i = 0; i < frames; ++i)
            m->sampleBuffers[s]->data[i] = level;
        m->currentInfos[s] = { frames, 0, 0, pitch };
    }

    void setTexts (const char* notes, const char* velocities, const char* map)
    {
        // With n note thresholds there are n + 1 ranges, and the other two texts hold one bracket
        // for each. "80", "[64][]" and "[0,1][2]" mean two ranges: the lower has slots 0 and 1
        // split at velocity 64, the upper has slot 2 alone.
        setTree().setProperty ("noteThresholds", notes, nullptr);
        setTree().setProperty ("velocityThresholds", velocities, nullptr);
        setTree().setProperty ("sampleMap", map, nullptr);
    }

    void command (std::initializer_list<std::pair<const char*, const char*>> props)
    {
        // The properties go in while the node is still detached, because appending it is what
        // starts the work.
        juce::ValueTree c ("automateOperation");
        for (const auto& [k, v] : props)
            c.setProperty (k, v, nullptr);
        setTree().appendChild (c, nullptr);
    }

    juce::String text (const char* id) { return setTree()[id].toString(); }
};
} // namespace

TEST (SampleSetAutomationTest, FillGrowsOctaveCopiesUpTheKeyboard)
{
    AutomationFixture f (0);
    f.addSlot (0, 48000, 440.0f);
    f.setTexts ("", "[]", "[0]");
    f.command ({ { "autoFillRanges", "1" } });

    // 440 Hz is note 69 and an octave is 12 notes, so the thresholds are the notes of slots 0 to
    // 4; slot 5 takes what lies above 117.
    EXPECT_EQ (f.text ("noteThresholds"), "69,81,93,105,117");
    EXPECT_EQ (f.text ("sampleMap"), "[0][1][2][3][4][5]");
    EXPECT_EQ (f.text ("velocityThresholds"), "[][][][][][]");
    EXPECT_FALSE (f.setTree().getChildWithName ("automateOperation").isValid());
    // The names pile up, S0_1 and then S0_1_2, because a copy is made from the copy an octave
    // below it and not from slot 0.
    juce::String name = "S0";
    for (int s = 1; s <= 5; ++s)
    {
        SCOPED_TRACE (s);
        name << "_" << s; // each copy is named after its source
        EXPECT_FLOAT_EQ (f.m->currentInfos[s].pitch, 440.0f * (float) (1 << s));
        // An octave up halves the frames: 24000, 12000, 6000, 3000 and 1500.
        EXPECT_EQ (f.m->currentInfos[s].length, 48000 >> s);
        ASSERT_NE (f.m->sampleBuffers[s], nullptr);
        EXPECT_EQ ((int) f.m->sampleBuffers[s]->length, 48000 >> s);
        const auto sound = f.m->getSampledSoundTree (s, f.setTree());
        EXPECT_EQ (sound["name"].toString(), name);
        EXPECT_TRUE (sound.getChildWithName ("SampleFileImport").isValid());
    }
    EXPECT_EQ (f.setTree().getNumChildren(), 6);
}

TEST (SampleSetAutomationTest, FillDropsEmptyRanges)
{
    struct Case
    {
        const char* what;
        int part;
        const char* notes;
        const char* velocities;
        const char* map;
        // An empty note range goes to the range above it: of 50,60 with nothing in the middle, 50
        // stays. An empty last range goes to the one below.
        const char* expectedNotes;
        // The neighbours of an empty middle layer meet halfway, so 40 and 80 become 60. An empty
        // first or last layer only loses its own threshold, which leaves 80 or 40.
        const char* expectedVelocities;
        const char* expectedMap;
    };
    // Slots 0..2 hold data at 10 kHz (no octave copies above); 7 and 8 are empty.
    const Case cases[] = {
        { "middle velocity layer", 0, "", "[40,80]", "[0,7,1]", "", "[60]", "[0,1]" },
        { "first velocity layer", 0, "", "[40,80]", "[7,0,1]", "", "[80]", "[0,1]" },
        { "last velocity layer", 0, "", "[40,80]", "[0,1,7]", "", "[40]", "[0,1]" },
        { "melodic empty note range", 0, "50,60", "[][][]", "[0][8][1]", "50", "[][]", "[0][1]" },
        { "melodic empty last range", 0, "50", "[][]", "[0][8]", "", "[]", "[0]" },
        { "drum kit keeps its note ranges", 3, "50,60", "[][40][]", "[0][8,1][2]", "50,60", "[][][]", "[0][1][2]" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AutomationFixture f (c.part);
        for (int s = 0; s < 3; ++s)
            f.addSlot (s, 64, 10000.0f);
        f.setTexts (c.notes, c.velocities, c.map);
        // The value is empty, yet the fill runs: it is the presence of the property that asks for
        // it.
        f.command ({ { "autoFillRanges", "" } });
        EXPECT_EQ (f.text ("noteThresholds"), c.expectedNotes);
        EXPECT_EQ (f.text ("velocityThresholds"), c.expectedVelocities);
        EXPECT_EQ (f.text ("sampleMap"), c.expectedMap);
        EXPECT_TRUE (f.messages.isEmpty());
    }

    AutomationFixture empty (1);
    empty.setTexts ("", "[]", "[7]");
    empty.command ({ { "autoFillRanges", "" } });
    EXPECT_EQ (empty.messages, juce::StringArray ("p1.sampleset empty sample set"));
}

TEST (SampleSetAutomationTest, NormalisationBalancesLayersAndRanges)
{
    AutomationFixture f (0);
    f.addSlot (0, 48000, 440.0f, 16384); // 0.5
    f.addSlot (1, 48000, 440.0f, 8192);  // 0.25
    f.addSlot (2, 48000, 880.0f, 4096);  // 0.125, a range of its own
    f.setTexts ("80", "[64][]", "[0,1][2]");
    const auto gainOf = [&f] (int s)
    {
        // Without an import node this gives 0, since an invalid tree has no properties and an
        // empty text reads as 0.
        return f.m->getSampledSoundTree (s, f.setTree())
            .getChildWithName ("SampleFileImport")["importGain"]
            .toString()
            .getFloatValue();
    };

    f.command ({ { "normalizeRange", "0" } });
    // Slot 0 peaks at 0.5 and takes gain 2; slot 1 at 0.25 takes 4, so both layers end equally
    // loud.
    EXPECT_NEAR (gainOf (1) / gainOf (0), 2.0f, 0.01f);
    EXPECT_NEAR (gainOf (0), 2.0f, 0.01f); // the loudest layer reaches full scale
    EXPECT_FALSE (f.m->getSampledSoundTree (2, f.setTree()).getChildWithName ("SampleFileImport").isValid());
    EXPECT_EQ (f.m->getSampledSoundTree (0, f.setTree()).getChildWithName ("SampleFileImport")["pitch"].toString(),
               "440");

    // All ranges: every range takes the smallest range gain, and earlier
    // gains multiply in.
    f.command ({ { "normalizeRange", "-1" } });
    // On its own, range 0 allows a gain of 2 and range 1 a gain of 8, so 2 is used for both. Slot
    // 0 gets 2 * 2 = 4, slot 1 gets 4 * 4 = 16, and slot 2, with no earlier gain, gets 2.
    EXPECT_NEAR (gainOf (0), 4.0f, 0.02f);
    EXPECT_NEAR (gainOf (1), 16.0f, 0.1f);
    EXPECT_NEAR (gainOf (2), 2.0f, 0.01f);

    // A slot shared by two map entries, or a range past the end: nothing changes.
    for (const char* map : { "[0,0][2]", "[0,1][2]" })
    {
        f.setTexts ("80", "[64][]", map);
        // The shared slot is tried with all ranges, the good map with range 5 of two. Had either
        // run, the gain of slot 0 would have grown past 4.
        f.command ({ { "normalizeRange", juce::String (map) == "[0,0][2]" ? "-1" : "5" } });
        EXPECT_NEAR (gainOf (0), 4.0f, 0.02f);
    }
}

TEST (SampleSetAutomationTest, CommandWithoutRequestsIsOnlyRemoved)
{
    AutomationFixture f (0);
    f.addSlot (0, 100, 440.0f);
    f.setTexts ("", "[]", "[0]");
    const auto before = f.setTree().createCopy();
    f.command ({});
    // isEquivalentTo() compares contents down the tree, where == would ask whether both are the
    // same node.
    EXPECT_TRUE (f.setTree().isEquivalentTo (before));
}
