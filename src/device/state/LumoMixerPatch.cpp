/*
 * Binds the mixer's tree properties to its callbacks through one static table. The table pairs a
 * property name with a pointer to a callback member, and both the default values and the change
 * handling walk it, so a parameter missing from it would get neither a default nor a callback. A
 * changed property enters valueTreePropertyChanged, is looked up in the table and leaves as a byte
 * through the matching callback of this record.
 */
#include "device/state/LumoMixerPatch.h"

// These texts are the names under which the node and its values are kept in the tree. Changing one
// means that a tree holding the old name no longer matches, and the parameter's old value is not
// found.
const juce::Identifier LumoMixerPatch::MixerPatchId ("MixerPatch");
const juce::Identifier LumoMixerPatch::Part1MixLevelPropertyId ("part1MixLevel");
const juce::Identifier LumoMixerPatch::Part1MixPanPropertyId ("part1MixPan");
const juce::Identifier LumoMixerPatch::Part1MixFxAPropertyId ("part1MixFxA");
const juce::Identifier LumoMixerPatch::Part1MixFxBPropertyId ("part1MixFxB");
const juce::Identifier LumoMixerPatch::Part2MixLevelPropertyId ("part2MixLevel");
const juce::Identifier LumoMixerPatch::Part2MixPanPropertyId ("part2MixPan");
const juce::Identifier LumoMixerPatch::Part2MixFxAPropertyId ("part2MixFxA");
const juce::Identifier LumoMixerPatch::Part2MixFxBPropertyId ("part2MixFxB");
const juce::Identifier LumoMixerPatch::Part3MixLevelPropertyId ("part3MixLevel");
const juce::Identifier LumoMixerPatch::Part3MixPanPropertyId ("part3MixPan");
const juce::Identifier LumoMixerPatch::Part3MixFxAPropertyId ("part3MixFxA");
const juce::Identifier LumoMixerPatch::Part3MixFxBPropertyId ("part3MixFxB");
// The drums have one level and one reverb send here, unlike the three numbered parts with four
// values each: 3 * 4 + 2 gives the first 14 rows of the table, and the 11 delay and reverb
// settings make it 25.
const juce::Identifier LumoMixerPatch::DrumsLevelPropertyId ("drumsLevel");
const juce::Identifier LumoMixerPatch::DrumsReverbLevelPropertyId ("drumsReverbLevel");
const juce::Identifier LumoMixerPatch::DelayTimePropertyId ("delayTime");
const juce::Identifier LumoMixerPatch::DelayLowCutPropertyId ("delayLowCut");
const juce::Identifier LumoMixerPatch::DelayLowPassPropertyId ("delayLowPass");
const juce::Identifier LumoMixerPatch::DelayFeedbackPropertyId ("delayFeedback");
const juce::Identifier LumoMixerPatch::DelayTempoSyncPropertyId ("delayTempoSync");
const juce::Identifier LumoMixerPatch::DelayLevelPropertyId ("delayLevel");
const juce::Identifier LumoMixerPatch::ReverbModePropertyId ("reverbMode");
const juce::Identifier LumoMixerPatch::ReverbPreDelayPropertyId ("reverbPreDelay");
const juce::Identifier LumoMixerPatch::ReverbTimePropertyId ("reverbTime");
const juce::Identifier LumoMixerPatch::ReverbDampingPropertyId ("reverbDamping");
const juce::Identifier LumoMixerPatch::ReverbLevelPropertyId ("reverbLevel");

// Passes on only the node type; the body itself writes no defaults, which is left to
// initValueTree.
LumoMixerPatch::LumoMixerPatch() : ValueTreeWrapper (MixerPatchId) {}

LumoMixerPatch::~LumoMixerPatch() = default;

const std::vector<LumoMixerPatch::Parameter>& LumoMixerPatch::getParameters()
{
    // Built once, on the first call, and shared by all mixer records: a row holds a member
    // pointer, not a callback, so the record is supplied at dispatch. Rows refer to the static
    // identifiers without copying them. Keep the row order, since position carries meaning for
    // code that walks the table.
    static const std::vector<Parameter> table {
        { Part1MixLevelPropertyId, &LumoMixerPatch::onPart1MixLevel },
        { Part1MixPanPropertyId, &LumoMixerPatch::onPart1MixPan },
        { Part1MixFxAPropertyId, &LumoMixerPatch::onPart1MixFxA },
        { Part1MixFxBPropertyId, &LumoMixerPatch::onPart1MixFxB },
        { Part2MixLevelPropertyId, &LumoMixerPatch::onPart2MixLevel },
        { Part2MixPanPropertyId, &LumoMixerPatch::onPart2MixPan },
        { Part2MixFxAPropertyId, &LumoMixerPatch::onPart2MixFxA },
        { Part2MixFxBPropertyId, &LumoMixerPatch::onPart2MixFxB },
        { Part3MixLevelPropertyId, &LumoMixerPatch::onPart3MixLevel },
        { Part3MixPanPropertyId, &LumoMixerPatch::onPart3MixPan },
        { Part3MixFxAPropertyId, &LumoMixerPatch::onPart3MixFxA },
        { Part3MixFxBPropertyId, &LumoMixerPatch::onPart3MixFxB },
        { DrumsLevelPropertyId, &LumoMixerPatch::onDrumsLevel },
        { DrumsReverbLevelPropertyId, &LumoMixerPatch::onDrumsReverbLevel },
        { DelayTimePropertyId, &LumoMixerPatch::onDelayTime },
        { DelayLowCutPropertyId, &LumoMixerPatch::onDelayLowCut },
        { DelayLowPassPropertyId, &LumoMixerPatch::onDelayLowPass },
        { DelayFeedbackPropertyId, &LumoMixerPatch::onDelayFeedback },
        { DelayTempoSyncPropertyId, &LumoMixerPatch::onDelayTempoSync },
        { DelayLevelPropertyId, &LumoMixerPatch::onDelayLevel },
        { ReverbModePropertyId, &LumoMixerPatch::onReverbMode },
        { ReverbPreDelayPropertyId, &LumoMixerPatch::onReverbPreDelay },
        { ReverbTimePropertyId, &LumoMixerPatch::onReverbTime },
        { ReverbDampingPropertyId, &LumoMixerPatch::onReverbDamping },
        { ReverbLevelPropertyId, &LumoMixerPatch::onReverbLevel },
    };
    return table;
}

void LumoMixerPatch::initValueTree()
{
    // Overwrites whatever the 25 properties held with 0.
    Parameter::writeDefaults (*this, getParameters());
}

void LumoMixerPatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The sending tree is ignored and the value is read from this record's node. It is cut to its
    // low 8 bits, so a stored 300 reaches the callback as 44 and -1 as 255.
    Parameter::dispatch (*this, getParameters(), property);
}
