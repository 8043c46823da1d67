/*
 * Keeps one cymbal voice as properties of a value tree and ties a changed property to the callback
 * that belongs to it. One static table pairs 14 property names with callback members:
 * initValueTree hands it over to write the defaults, and valueTreePropertyChanged hands it over to
 * find the callback. A property without a row in the table takes part in neither.
 */
#include "device/state/LumoCymbalPatch.h"

const juce::Identifier LumoCymbalPatch::CymbalPatchId ("CymbalPatch");
// The index has no row in the parameter table, so no callback is tied to it.
const juce::Identifier LumoCymbalPatch::IndexPropertyId ("index");
const juce::Identifier LumoCymbalPatch::CymbalModePropertyId ("cymbalMode");
const juce::Identifier LumoCymbalPatch::AmpVelocityPropertyId ("ampVelocity");
const juce::Identifier LumoCymbalPatch::PitchPropertyId ("pitch");
const juce::Identifier LumoCymbalPatch::ColorPropertyId ("color");
const juce::Identifier LumoCymbalPatch::FilterCutoffPropertyId ("filterCutoff");
const juce::Identifier LumoCymbalPatch::FilterVelocityPropertyId ("filterVelocity");
const juce::Identifier LumoCymbalPatch::FilterDecayPropertyId ("filterDecay");
const juce::Identifier LumoCymbalPatch::DecayReleasePropertyId ("decayRelease");
const juce::Identifier LumoCymbalPatch::DecayHoldPropertyId ("decayHold");
const juce::Identifier LumoCymbalPatch::FlamCountPropertyId ("flamCount");
const juce::Identifier LumoCymbalPatch::FlamRatePropertyId ("flamRate");
const juce::Identifier LumoCymbalPatch::LevelPropertyId ("level");
const juce::Identifier LumoCymbalPatch::PanPropertyId ("pan");
const juce::Identifier LumoCymbalPatch::FxPropertyId ("fx");

LumoCymbalPatch::LumoCymbalPatch() : ValueTreeWrapper (CymbalPatchId) {}

LumoCymbalPatch::~LumoCymbalPatch() = default;

const std::vector<LumoCymbalPatch::Parameter>& LumoCymbalPatch::getParameters()
{
    // Built on the first call and shared by all instances, which works because a row holds a
    // pointer to a member and not the callback of one object. The rows stand in the instrument's
    // order, so a new one belongs at its place in that order.
    static const std::vector<Parameter> table {
        { CymbalModePropertyId, &LumoCymbalPatch::onCymbalMode },
        { AmpVelocityPropertyId, &LumoCymbalPatch::onAmpVelocity },
        { PitchPropertyId, &LumoCymbalPatch::onPitch },
        { ColorPropertyId, &LumoCymbalPatch::onColor },
        { FilterCutoffPropertyId, &LumoCymbalPatch::onFilterCutoff },
        { FilterVelocityPropertyId, &LumoCymbalPatch::onFilterVelocity },
        { FilterDecayPropertyId, &LumoCymbalPatch::onFilterDecay },
        { DecayReleasePropertyId, &LumoCymbalPatch::onDecayRelease },
        { DecayHoldPropertyId, &LumoCymbalPatch::onDecayHold },
        { FlamCountPropertyId, &LumoCymbalPatch::onFlamCount },
        { FlamRatePropertyId, &LumoCymbalPatch::onFlamRate },
        { LevelPropertyId, &LumoCymbalPatch::onLevel },
        { PanPropertyId, &LumoCymbalPatch::onPan },
        { FxPropertyId, &LumoCymbalPatch::onFx },
    };
    return table;
}

void LumoCymbalPatch::initValueTree()
{
    Parameter::writeDefaults (*this, getParameters());
}

void LumoCymbalPatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The changed tree is not passed on: the property name alone picks the row.
    Parameter::dispatch (*this, getParameters(), property);
}
