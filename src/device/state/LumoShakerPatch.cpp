/*
 * Binds the shaker's ten tree properties to callbacks through one static table. Defaults are
 * written by walking that table, and a changed property is looked up in it and passed as a byte to
 * this record's callback.
 */
#include "device/state/LumoShakerPatch.h"

// These texts name the node and its values in the tree, so renaming one cuts it off from trees
// that use the old name.
const juce::Identifier LumoShakerPatch::ShakerPatchId ("ShakerPatch");
const juce::Identifier LumoShakerPatch::ShakerModePropertyId ("shakerMode");
const juce::Identifier LumoShakerPatch::VelocityResponsePropertyId ("velocityResponse");
const juce::Identifier LumoShakerPatch::ShakeResponsePropertyId ("shakeResponse");
const juce::Identifier LumoShakerPatch::PitchPropertyId ("pitch");
const juce::Identifier LumoShakerPatch::ResonancePropertyId ("resonance");
const juce::Identifier LumoShakerPatch::DensityPropertyId ("density");
const juce::Identifier LumoShakerPatch::DecayPropertyId ("decay");
const juce::Identifier LumoShakerPatch::LevelPropertyId ("level");
const juce::Identifier LumoShakerPatch::PanPropertyId ("pan");
const juce::Identifier LumoShakerPatch::FxPropertyId ("fx");

LumoShakerPatch::LumoShakerPatch() : ValueTreeWrapper (ShakerPatchId) {}

LumoShakerPatch::~LumoShakerPatch() = default;

const std::vector<LumoShakerPatch::Parameter>& LumoShakerPatch::getParameters()
{
    // Shared by all shaker records, as rows hold member pointers and no record. The property and
    // the slot in a row must belong together: a mismatch still compiles, because all slots have
    // the same type.
    static const std::vector<Parameter> table {
        { ShakerModePropertyId, &LumoShakerPatch::onShakerMode },
        { VelocityResponsePropertyId, &LumoShakerPatch::onVelocityResponse },
        { ShakeResponsePropertyId, &LumoShakerPatch::onShakeResponse },
        { PitchPropertyId, &LumoShakerPatch::onPitch },
        { ResonancePropertyId, &LumoShakerPatch::onResonance },
        { DensityPropertyId, &LumoShakerPatch::onDensity },
        { DecayPropertyId, &LumoShakerPatch::onDecay },
        { LevelPropertyId, &LumoShakerPatch::onLevel },
        { PanPropertyId, &LumoShakerPatch::onPan },
        { FxPropertyId, &LumoShakerPatch::onFx },
    };
    return table;
}

void LumoShakerPatch::initValueTree()
{
    // Sets all ten properties to 0, replacing earlier values.
    Parameter::writeDefaults (*this, getParameters());
}

void LumoShakerPatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A property outside the table matches no row and is ignored.
    Parameter::dispatch (*this, getParameters(), property);
}
