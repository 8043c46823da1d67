/*
 * Translates between a playing part and the parameter or field number that addresses it on the
 * instrument, in both directions. Tunings, preset names and quantization use numbers that count
 * down from the Drums parameter, so they are computed. Volume, reverb and delay use lookup tables.
 * The reverse lookups give Invalid for a number that belongs to no part.
 */
#include "device/protocol/LumoCommandSet.h"

namespace
{
// Indexed by ModeId (Drums, Bass, Chords, Lead).
constexpr juce::uint16 volumeFields[] = { 0x5018, 0x5010, 0x5008, 0x5000 };
// The spacing is uneven, 7 between Drums and Bass but 8 between the others, so these cannot be
// computed from the part.
constexpr juce::uint16 reverbFields[] = { 0x5019, 0x5012, 0x500A, 0x5002 };
// The 0 marks Drums as having no delay field.
constexpr juce::uint16 delayFields[] = { 0, 0x5013, 0x500B, 0x5003 };

LumoMode::ModeId findIn (const juce::uint16 (&fields)[4], juce::uint16 field)
{
    // Without this test, field 0 would match the Drums entry of delayFields.
    if (field == 0)
        return LumoMode::Invalid;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        if (fields[part] == field)
            return (LumoMode::ModeId) part;
    return LumoMode::Invalid;
}

LumoMode::ModeId fromDescending (juce::uint16 parameter, juce::uint16 drumsParameter)
{
    // Subtracting as int keeps a parameter above the Drums one negative instead of wrapping. A
    // parameter 2 below it gives part 2, Chords.
    const int part = (int) drumsParameter - (int) parameter;
    return LumoCommandSet::isPlayingPart (part) ? (LumoMode::ModeId) part : LumoMode::Invalid;
}
} // namespace

juce::uint16 LumoCommandSet::tuningParameter (int part)
{
    return isPlayingPart (part) ? (juce::uint16) (kStateDrumsTuning - part) : noPartParameter;
}

juce::uint16 LumoCommandSet::presetNameParameter (int part)
{
    return isPlayingPart (part) ? (juce::uint16) (kStateDrumsPresetName - part) : noPartParameter;
}

juce::uint16 LumoCommandSet::quantizeParameter (int part)
{
    // An invalid part falls back to the Drums parameter here, not to noPartParameter as above.
    return isPlayingPart (part) ? (juce::uint16) (kLooperDrumsQuantize - part) : kLooperDrumsQuantize;
}

juce::uint16 LumoCommandSet::volumeField (int part)
{
    return isPlayingPart (part) ? volumeFields[part] : 0;
}

juce::uint16 LumoCommandSet::reverbField (int part)
{
    return isPlayingPart (part) ? reverbFields[part] : 0;
}

juce::uint16 LumoCommandSet::delayField (int part)
{
    return isPlayingPart (part) ? delayFields[part] : 0;
}

LumoMode::ModeId LumoCommandSet::partOfTuningParameter (juce::uint16 parameter)
{
    return fromDescending (parameter, kStateDrumsTuning);
}

LumoMode::ModeId LumoCommandSet::partOfPresetNameParameter (juce::uint16 parameter)
{
    return fromDescending (parameter, kStateDrumsPresetName);
}

LumoMode::ModeId LumoCommandSet::partOfQuantizeParameter (juce::uint16 parameter)
{
    return fromDescending (parameter, kLooperDrumsQuantize);
}

LumoMode::ModeId LumoCommandSet::partOfVolumeField (juce::uint16 field)
{
    return findIn (volumeFields, field);
}

LumoMode::ModeId LumoCommandSet::partOfReverbField (juce::uint16 field)
{
    return findIn (reverbFields, field);
}

LumoMode::ModeId LumoCommandSet::partOfDelayField (juce::uint16 field)
{
    return findIn (delayFields, field);
}
