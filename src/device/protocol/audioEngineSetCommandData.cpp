#include "device/protocol/audioEngineSetCommandData.h"

audioEngineSetCommandData::Entry audioEngineSetCommandData::fieldWrite (juce::uint16 field, juce::uint8 value)
{
    return [field, value]
    { return Record{ (juce::uint8) (field >> 8), (juce::uint8) (field & 0xff), value }; };
}

audioEngineSetCommandData::Entry audioEngineSetCommandData::updateSynthPatch (juce::uint8 part)
{
    return [part] { return Record{ 0x00, 0x01, part }; };
}
