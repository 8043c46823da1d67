/*
 * Defines the names under which a gesture entry's node and its three properties are stored.
 */
#include "ui/home/GestureMap.h"

namespace Gesture
{
const juce::Identifier GestureMap::GestureMapId ("gesture");
const juce::Identifier GestureMap::TypeId ("type");
const juce::Identifier GestureMap::ControlId ("control");
const juce::Identifier GestureMap::NumId ("num");
} // namespace Gesture
