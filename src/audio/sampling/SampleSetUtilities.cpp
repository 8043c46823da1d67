/*
 * Reads and writes the text properties of a sample-set tree against the threshold arrays and
 * sample map of an stSampleSet. Note thresholds are one flat list, while velocity thresholds and
 * the sample map hold one "[...]" group per note range, split by forEachGroup. Counts of ranges
 * are one more than the thresholds between them. Reading must take the note thresholds first, as
 * the velocity step uses their count; writing goes through setIfChanged.
 */
#include "audio/sampling/SampleSetUtilities.h"

#include "audio/sampling/SampleSetText.h"

namespace
{
/** Calls visit (group index, text inside the brackets) for each "[...]" group, at most maxGroups. */
template <typename Visit>
int forEachGroup (const juce::String& text, int maxGroups, Visit&& visit)
{
    int groups = 0;
    int a = text.indexOfChar ('[');
    // The search for "]" starts at the "[", so a stray "]" before it is ignored. "[64][32,96]"
    // visits (0, "64") and then (1, "32,96"); a group that is never closed ends the loop
    // unvisited.
    int d = a < 0 ? -1 : text.indexOfChar (a, ']');
    while (a >= 0 && d >= 0 && groups < maxGroups)
    {
        visit (groups, text.substring (a + 1, d));
        ++groups;
        a = text.indexOfChar (d, '[');
        d = a < 0 ? -1 : text.indexOfChar (a, ']');
    }
    return groups;
}

int clampedNoteRanges (const stSampleSet& set)
{
    // The count is a plain byte in the set, so it is capped here before it bounds a loop over the
    // arrays.
    return set.numNoteRanges > stSampleSet::maxNoteRanges ? stSampleSet::maxNoteRanges : set.numNoteRanges;
}

int clampedVelocityRanges (const stSampleSet& set, int i)
{
    const int n = set.numVelocityRanges[i];
    return n > stSampleSet::maxVelocityRanges ? stSampleSet::maxVelocityRanges : n;
}
} // namespace

void SampleSetUtilities::getNoteThresholdsFromTree (stSampleSet& set, const juce::ValueTree& tree) const
{
    // Two thresholds such as "36,60" make three ranges, and an empty text makes one. At most
    // maxNoteRanges - 1 thresholds are read, so the sum stays within maxNoteRanges.
    set.numNoteRanges = (uint8_t) (getValArrayFromString (tree[noteThresholdsId].toString(), set.noteThresholds,
                                                          stSampleSet::maxNoteRanges - 1) +
                                   1);
}

void SampleSetUtilities::getVelocityThresholdsFromTree (stSampleSet& set, const juce::ValueTree& tree) const
{
    const juce::String text = tree[velocityThresholdsId].toString();
    const int parsed = forEachGroup (text, stSampleSet::maxNoteRanges,
                                     [&set] (int g, const juce::String& inside)
                                     {
                                         set.numVelocityRanges[g] =
                                             (uint8_t) (getValArrayFromString (inside, set.velocityThresholds[g],
                                                                               stSampleSet::maxVelocityRanges - 1) +
                                                        1);
                                     });
    // With no complete group in the text, each note range gets a single velocity range.
    if (parsed == 0)
    {
        for (auto& n : set.numVelocityRanges)
            n = 1;
        return;
    }
    // Note ranges after the last group get one velocity range: three note ranges with "[64]" give
    // the counts 2, 1, 1.
    for (int i = parsed; i < clampedNoteRanges (set); ++i)
        set.numVelocityRanges[i] = 1;
}

void SampleSetUtilities::getSampleMapFromTree (stSampleSet& set, const juce::ValueTree& tree) const
{
    // Cleared first because the text may hold fewer groups or entries than the map has slots.
    for (auto& row : set.sampleMap)
        for (auto& slot : row)
            slot = 0;
    const juce::String text = tree[sampleMapId].toString();
    forEachGroup (text, stSampleSet::maxNoteRanges,
                  [&set] (int g, const juce::String& inside)
                  {
                      juce::String rest = inside;
                      // Position matters here, so zeros are stored, unlike in
                      // getValArrayFromString: "[5,0,7]" fills slots 0 to 2 with 5, 0 and 7.
                      for (int j = 0; j < stSampleSet::maxVelocityRanges && rest.isNotEmpty(); ++j)
                      {
                          const int comma = rest.indexOfChar (',');
                          set.sampleMap[g][j] =
                              (uint16_t) sampleSetTextToInt (comma < 0 ? rest : rest.substring (0, comma));
                          rest = comma < 0 ? juce::String() : rest.substring (comma + 1);
                      }
                  });
}

void SampleSetUtilities::getSetFromTree (stSampleSet& set, const juce::ValueTree& tree) const
{
    getNoteThresholdsFromTree (set, tree);
    getVelocityThresholdsFromTree (set, tree);
    getSampleMapFromTree (set, tree);
}

void SampleSetUtilities::setIfChanged (juce::ValueTree& tree, const juce::Identifier& id, const juce::String& text,
                                       juce::ValueTree::Listener* excluded) const
{
    // A missing property is written even when the text is empty, so that it exists afterwards.
    if (! tree.hasProperty (id) || tree[id].toString() != text)
        tree.setPropertyExcludingListener (excluded, id, text, nullptr);
}

void SampleSetUtilities::setNoteThresholdsToTree (const stSampleSet& set, juce::ValueTree& tree,
                                                  juce::ValueTree::Listener* excluded) const
{
    setIfChanged (tree, noteThresholdsId, makeStringFromValArray (set.noteThresholds, clampedNoteRanges (set) - 1),
                  excluded);
}

void SampleSetUtilities::setVelocityThresholdsToTree (const stSampleSet& set, juce::ValueTree& tree,
                                                      juce::ValueTree::Listener* excluded) const
{
    juce::String text;
    // A note range with a single velocity range has no threshold and writes "[]", so counts of 2
    // and 1 may give "[64][]". Reading "[]" back gives one range again.
    for (int i = 0; i < clampedNoteRanges (set); ++i)
        text << "[" << makeStringFromValArray (set.velocityThresholds[i], clampedVelocityRanges (set, i) - 1) << "]";
    setIfChanged (tree, velocityThresholdsId, text, excluded);
}

void SampleSetUtilities::setSampleMapToTree (const stSampleSet& set, juce::ValueTree& tree,
                                             juce::ValueTree::Listener* excluded) const
{
    juce::String text;
    for (int i = 0; i < clampedNoteRanges (set); ++i)
    {
        text << "[";
        // Each group has one entry per velocity range, which is one more than the thresholds in
        // the matching group.
        for (int j = 0; j < clampedVelocityRanges (set, i); ++j)
            text << (j > 0 ? "," : "") << (int) set.sampleMap[i][j];
        text << "]";
    }
    setIfChanged (tree, sampleMapId, text, excluded);
}

juce::ValueTree SampleSetUtilities::getSampledSoundTree (int index, const juce::ValueTree& setTree) const
{
    // A child without an index reads as index 0, since empty text parses to 0. The first match
    // wins.
    for (const auto& child : setTree)
        if (child.hasType (sampledSoundId) && sampleSetTextToInt (child[sampleIndexId].toString()) == index)
            return child;
    return {};
}

juce::ValueTree SampleSetUtilities::makeDefaultSampleSet() const
{
    juce::ValueTree set (sampleSetId);
    set.setProperty (nameId, juce::String(), nullptr);
    set.setProperty (noteThresholdsId, juce::String(), nullptr);
    // "[]" reads back as one velocity range, and the empty note thresholds as one note range, so
    // the default set is a single zone with sample value 0.
    set.setProperty (velocityThresholdsId, "[]", nullptr);
    set.setProperty (sampleMapId, "[]", nullptr);
    return set;
}

bool SampleSetUtilities::sampleSetHasCustomSamples (const juce::ValueTree& setTree) const
{
    // Only the absence of the pool property marks a sample as custom; its value is not looked at.
    for (const auto& child : setTree)
        if (child.hasType (sampledSoundId) && ! child.hasProperty (poolId))
            return true;
    return false;
}
