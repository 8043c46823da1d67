#pragma once

#include <juce_core/juce_core.h>

/** The kind of link used for the instrument, kept in the settings as text. */
enum CommType
{
    SerialCommType = 0,
    MidiCommType = 1,
    SimulatorCommType = 2,
    UnknownCommType = 3
};

namespace CommTypes
{
/** The settings text of a kind ("SerialCommType", ...); empty for UnknownCommType. */
juce::String toString (CommType type);

/** Exact, case-sensitive match of the three texts; anything else is UnknownCommType. */
CommType fromString (const juce::String& text);
} // namespace CommTypes
