/*
 * Checks that sample sets survive the trip between their text form and the engine's stSampleSet. A
 * helper builds a tree holding the three texts, getSetFromTree turns it into ranges and a sample
 * map, slotFor looks a note and velocity up in them, and the setters print the set back into a
 * tree. The other cases pin down number parsing at its limits, which listeners hear a write, and
 * how sampled sounds are found in a set.
 */
#include "audio/sampling/SampleSetUtilities.h"
#include "audio/sampling/SampleSetText.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree setTree (const char* notes, const char* velocities, const char* map)
{
    juce::ValueTree t ("SampleSet");
    t.setProperty ("noteThresholds", notes, nullptr);
    t.setProperty ("velocityThresholds", velocities, nullptr);
    t.setProperty ("sampleMap", map, nullptr);
    return t;
}
} // namespace

TEST (SampleSetUtilitiesTest, ValueListsParseAndPrint)
{
    uint8_t out[8] {};
    // A zero entry is dropped and takes no place, so 41 moves up to index 1 and the count is 2.
    EXPECT_EQ (getValArrayFromString ("37,0,41", out, 31), 2);
    EXPECT_EQ (out[0], 37);
    EXPECT_EQ (out[1], 41);
    // The last argument caps the count: the fourth number is left out once three are stored.
    EXPECT_EQ (getValArrayFromString ("10,20,30,40", out, 3), 3);
    EXPECT_EQ (getValArrayFromString ("300,256,x,-5", out, 8), 2); // low 8 bits: 44, 0 dropped, 0 dropped, 251
    EXPECT_EQ (out[0], 44);
    EXPECT_EQ (out[1], 251);
    EXPECT_EQ (getValArrayFromString ("", out, 8), 0);
    // Slot 0 still holds 44 here, so parsing the empty text before it must not have cleared the
    // array.
    EXPECT_EQ (makeStringFromValArray (out, 1), "44");
    EXPECT_EQ (makeStringFromValArray (out, 0), "");
    EXPECT_EQ (sampleSetFloatToText (-1.0f), "-1");
    EXPECT_EQ (sampleSetFloatToText (478.912f), "478.912");
    EXPECT_EQ (sampleSetFloatToText (-1.08844f), "-1.08844");
    EXPECT_EQ (sampleSetFloatToText (1e-05f), "1e-05");
}

TEST (SampleSetUtilitiesTest, TreesReadIntoTheEngineSet)
{
    SampleSetUtilities u;
    stSampleSet s;
    // With no thresholds there is still one note range holding one velocity range, so a lookup
    // always has a slot to land on.
    u.getSetFromTree (s, setTree ("", "", "[]"));
    EXPECT_EQ (s.numNoteRanges, 1);
    EXPECT_EQ (s.numVelocityRanges[0], 1);
    EXPECT_EQ (s.slotFor (60, 100), 0);

    // Thresholds 37 and 41 split the notes into three ranges: 30 falls in the first, 40 in the
    // second, 90 in the third. The third range keeps three velocity thresholds, giving four
    // ranges, so 40 and the fifth map entry 9 are left out. Velocity 25 lies between 20 and 30 and
    // takes the third entry, 7.
    u.getSetFromTree (s, setTree ("37,0,41", "[][][10,20,30,40]", "[1][2][5,6,7,8,9]"));
    EXPECT_EQ (s.numNoteRanges, 3);
    EXPECT_EQ (s.numVelocityRanges[2], 4);
    EXPECT_EQ (s.sampleMap[2][3], 8);
    EXPECT_EQ (s.slotFor (30, 64), 1);
    EXPECT_EQ (s.slotFor (40, 64), 2);
    EXPECT_EQ (s.slotFor (90, 5), 5);
    EXPECT_EQ (s.slotFor (90, 25), 7);
    EXPECT_EQ (s.slotFor (90, 127), 8);

    // The set is reused on purpose: range 2 had four velocity ranges from the read before and must
    // fall back to one. Note 15 lies in the second range, which has no map group, and gets slot 0.
    u.getSetFromTree (s, setTree ("10,20", "[5]", "[3]")); // fewer groups than ranges
    EXPECT_EQ (s.numVelocityRanges[1], 1);
    EXPECT_EQ (s.numVelocityRanges[2], 1);
    EXPECT_EQ (s.slotFor (15, 1), 0);
}

TEST (SampleSetUtilitiesTest, TextsRoundTripThroughTheTree)
{
    SampleSetUtilities u;
    const char* cases[][3] = {
        { "37,38,41", "[49,64,102][49,64,102][][]", "[0,1,2,3][4,5,6,7][8][9]" },
        { "", "[0][1][2]", "[]" },
        { "60", "[][]", "[0][1]" },
    };
    for (const auto& c : cases)
    {
        stSampleSet s;
        const auto from = setTree (c[0], c[1], c[2]);
        u.getSetFromTree (s, from);
        juce::ValueTree back ("SampleSet");
        u.setNoteThresholdsToTree (s, back, nullptr);
        u.setVelocityThresholdsToTree (s, back, nullptr);
        u.setSampleMapToTree (s, back, nullptr);
        stSampleSet again;
        u.getSetFromTree (again, back);
        EXPECT_EQ (back["noteThresholds"].toString(), juce::String (c[0]));
        // This case gives three velocity groups to a single note range, so its text is not
        // expected back word for word.
        if (juce::String (c[1]) != "[0][1][2]")
        {
            EXPECT_EQ (back["velocityThresholds"].toString(), juce::String (c[1]));
        }
        // The whole map is compared, unused slots included, so reading must leave those equal in
        // both sets too.
        EXPECT_EQ (std::memcmp (s.sampleMap, again.sampleMap, sizeof (s.sampleMap)), 0);
        EXPECT_EQ (std::memcmp (s.numVelocityRanges, again.numVelocityRanges, s.numNoteRanges), 0);
    }

    stSampleSet never; // a set that was never read writes empty texts
    juce::ValueTree empty ("SampleSet");
    u.setNoteThresholdsToTree (never, empty, nullptr);
    u.setVelocityThresholdsToTree (never, empty, nullptr);
    u.setSampleMapToTree (never, empty, nullptr);
    EXPECT_EQ (empty["noteThresholds"].toString(), "");
    EXPECT_EQ (empty["velocityThresholds"].toString(), "");
    EXPECT_EQ (empty["sampleMap"].toString(), "");
}

TEST (SampleSetUtilitiesTest, WritesNotifyOnlyOnChangeAndSkipTheGivenListener)
{
    struct Counter : juce::ValueTree::Listener
    {
        int changes = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    };
    SampleSetUtilities u;
    auto tree = setTree ("37", "[][]", "[0][1]");
    stSampleSet s;
    u.getSetFromTree (s, tree);
    Counter writer, other;
    tree.addListener (&writer);
    tree.addListener (&other);
    // The set still holds what the tree says, and a ValueTree stays silent when a property is set
    // to an equal value.
    u.setNoteThresholdsToTree (s, tree, &writer);
    EXPECT_EQ (other.changes, 0);
    s.noteThresholds[0] = 38;
    // Now 37 becomes 38: the other listener hears it once, while the one passed in is skipped and
    // so does not react to its own write.
    u.setNoteThresholdsToTree (s, tree, &writer);
    EXPECT_EQ (other.changes, 1);
    EXPECT_EQ (writer.changes, 0);
}

TEST (SampleSetUtilitiesTest, DefaultSetLookupAndCustomSamples)
{
    SampleSetUtilities u;
    auto set = u.makeDefaultSampleSet();
    EXPECT_EQ (set.getType().toString(), "SampleSet");
    EXPECT_EQ (set["velocityThresholds"].toString(), "[]");
    // The position matters here: name has to be the first property of a new set.
    EXPECT_EQ (set.getPropertyName (0).toString(), "name");
    EXPECT_FALSE (u.sampleSetHasCustomSamples (set));
    juce::ValueTree pooled ("SampledSound");
    // The index is stored as text here and as a number further down; the lookup by integer must
    // find both.
    pooled.setProperty ("sampleIndex", "4", nullptr);
    pooled.setProperty ("pool", "", nullptr);
    set.appendChild (pooled, nullptr);
    EXPECT_FALSE (u.sampleSetHasCustomSamples (set));
    EXPECT_EQ (u.getSampledSoundTree (4, set), pooled);
    EXPECT_FALSE (u.getSampledSoundTree (5, set).isValid());
    juce::ValueTree own ("SampledSound");
    own.setProperty ("sampleIndex", 5, nullptr);
    set.appendChild (own, nullptr);
    EXPECT_TRUE (u.sampleSetHasCustomSamples (set));
    EXPECT_EQ (u.getSampledSoundTree (5, set), own);
}
