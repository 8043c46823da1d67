#pragma once

#include "foundation/ValueTreeWrapper.h"

namespace Gesture
{
/** One entry of a mode's gesture table: which MIDI message ("control" kind and
    "num") drives which gesture ("type"). */
class GestureMap : public ValueTreeWrapper
{
public:
    static const juce::Identifier GestureMapId;
    static const juce::Identifier TypeId;
    static const juce::Identifier ControlId;
    static const juce::Identifier NumId;

    GestureMap() : ValueTreeWrapper (GestureMapId) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureMap)
};
} // namespace Gesture
