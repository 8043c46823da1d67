#pragma once

#include "ui/framework/ViewController.h"

#include <memory>

/** The factory that builds View from the three trees, passing any extra
    arguments (copied into the factory) after them. */
template <typename View, typename... Extra>
ViewController::ViewFactory viewFactoryOf (Extra... extra)
{
    return [extra...] (const juce::ValueTree& viewProperties, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree) -> std::unique_ptr<BrenvikView>
    { return std::make_unique<View> (viewProperties, persistentDeviceTree, runtimeDeviceTree, extra...); };
}
