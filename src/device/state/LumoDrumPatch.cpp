/*
 * Defines the names of a drum voice's tree node and the table that ties each of its parameters to
 * a callback. The table drives both directions: initValueTree hands it over to write the defaults
 * into a new tree, and valueTreePropertyChanged hands it over to find the callback for a changed
 * property. A new parameter therefore needs an identifier, a callback member and a table row, but
 * no change in either method.
 */
#include "device/state/LumoDrumPatch.h"

// The quoted text, not the C++ name, is what a tree node carries. Changing a text makes nodes that
// use the former one stop matching, and findVoice in the kit would no longer find its drums by
// type.
const juce::Identifier LumoDrumPatch::DrumPatchId ("DrumPatch");
// The index has no row in the table below, because it tells the kit which voice this is and is not
// a sound parameter. A change of it has no callback here.
const juce::Identifier LumoDrumPatch::IndexPropertyId ("index");
const juce::Identifier LumoDrumPatch::DrumModePropertyId ("drumMode");
const juce::Identifier LumoDrumPatch::AmpVelocityPropertyId ("ampVelocity");
const juce::Identifier LumoDrumPatch::SnapLevelPropertyId ("snapLevel");
const juce::Identifier LumoDrumPatch::SnapColorPropertyId ("snapColor");
const juce::Identifier LumoDrumPatch::BendDepthPropertyId ("bendDepth");
const juce::Identifier LumoDrumPatch::BendTimePropertyId ("bendTime");
const juce::Identifier LumoDrumPatch::ModulationRatioPropertyId ("modulationRatio");
const juce::Identifier LumoDrumPatch::ModulationDetunePropertyId ("modulationDetune");
const juce::Identifier LumoDrumPatch::ModulationDepthPropertyId ("modulationDepth");
const juce::Identifier LumoDrumPatch::ModulationVelocityDepthPropertyId ("modulationVelocityDepth");
const juce::Identifier LumoDrumPatch::DecayReleasePropertyId ("decayRelease");
const juce::Identifier LumoDrumPatch::DecayHoldPropertyId ("decayHold");
const juce::Identifier LumoDrumPatch::EnsnarePropertyId ("ensnare");
const juce::Identifier LumoDrumPatch::GritPropertyId ("grit");
const juce::Identifier LumoDrumPatch::FlamCountPropertyId ("flamCount");
const juce::Identifier LumoDrumPatch::FlamRatePropertyId ("flamRate");
const juce::Identifier LumoDrumPatch::FuzzPropertyId ("fuzz");
const juce::Identifier LumoDrumPatch::LevelPropertyId ("level");
const juce::Identifier LumoDrumPatch::PanPropertyId ("pan");
const juce::Identifier LumoDrumPatch::TailLevelPropertyId ("tailLevel");
const juce::Identifier LumoDrumPatch::TailDelayPropertyId ("tailDelay");
const juce::Identifier LumoDrumPatch::TailDecayPropertyId ("tailDecay");
const juce::Identifier LumoDrumPatch::FxPropertyId ("fx");
const juce::Identifier LumoDrumPatch::NotePropertyId ("note");

LumoDrumPatch::LumoDrumPatch() : ValueTreeWrapper (DrumPatchId) {}

LumoDrumPatch::~LumoDrumPatch() = default;

const std::vector<LumoDrumPatch::Parameter>& LumoDrumPatch::getParameters()
{
    // Built on the first call, which lets the rows copy identifiers that are already constructed
    // once the program is running. The second column holds pointers to members, not to one
    // object's callbacks, so a single table serves all instances; the object is supplied at the
    // call. Row order is part of the contract stated in the header, so new rows must not be
    // slipped in without regard to it.
    static const std::vector<Parameter> table {
        { DrumModePropertyId, &LumoDrumPatch::onDrumMode },
        { AmpVelocityPropertyId, &LumoDrumPatch::onAmpVelocity },
        { SnapLevelPropertyId, &LumoDrumPatch::onSnapLevel },
        { SnapColorPropertyId, &LumoDrumPatch::onSnapColor },
        { BendDepthPropertyId, &LumoDrumPatch::onBendDepth },
        { BendTimePropertyId, &LumoDrumPatch::onBendTime },
        { ModulationRatioPropertyId, &LumoDrumPatch::onModulationRatio },
        { ModulationDetunePropertyId, &LumoDrumPatch::onModulationDetune },
        { ModulationDepthPropertyId, &LumoDrumPatch::onModulationDepth },
        { ModulationVelocityDepthPropertyId, &LumoDrumPatch::onModulationVelocityDepth },
        { DecayReleasePropertyId, &LumoDrumPatch::onDecayRelease },
        { DecayHoldPropertyId, &LumoDrumPatch::onDecayHold },
        { EnsnarePropertyId, &LumoDrumPatch::onEnsnare },
        { GritPropertyId, &LumoDrumPatch::onGrit },
        { FlamCountPropertyId, &LumoDrumPatch::onFlamCount },
        { FlamRatePropertyId, &LumoDrumPatch::onFlamRate },
        { FuzzPropertyId, &LumoDrumPatch::onFuzz },
        { LevelPropertyId, &LumoDrumPatch::onLevel },
        { PanPropertyId, &LumoDrumPatch::onPan },
        { TailLevelPropertyId, &LumoDrumPatch::onTailLevel },
        { TailDelayPropertyId, &LumoDrumPatch::onTailDelay },
        { TailDecayPropertyId, &LumoDrumPatch::onTailDecay },
        { FxPropertyId, &LumoDrumPatch::onFx },
        { NotePropertyId, &LumoDrumPatch::onNote },
    };
    // The static table lives until the program ends, so callers may keep the reference.
    return table;
}

void LumoDrumPatch::initValueTree()
{
    Parameter::writeDefaults (*this, getParameters());
}

void LumoDrumPatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The changed tree is ignored and the property name alone decides. That suffices while a voice
    // has no children: a listener hears its subtrees too, and a child property of the same name
    // would be taken for the voice's own.
    Parameter::dispatch (*this, getParameters(), property);
}
