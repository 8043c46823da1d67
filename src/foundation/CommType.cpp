/*
 * Converts link kinds to and from text through one table indexed by enum value.
 */
#include "foundation/CommType.h"

namespace
{
const char* const commTypeNames[] = { "SerialCommType", "MidiCommType", "SimulatorCommType" };
}

namespace CommTypes
{
juce::String toString (CommType type)
{
    // The range check keeps UnknownCommType (3) from reading past the three names.
    return (type >= SerialCommType && type <= SimulatorCommType) ? juce::String (commTypeNames[type]) : juce::String();
}

CommType fromString (const juce::String& text)
{
    for (int i = 0; i < 3; ++i)
        if (text == commTypeNames[i])
            return (CommType) i;
    return UnknownCommType;
}
} // namespace CommTypes
