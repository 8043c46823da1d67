#pragma once

#include "ui/framework/BrenvikView.h"

/** Stands in for a screen or dialog that this build does not have yet: it is
    registered under that view's name, shows the name and can be left with
    back. Each is replaced by its real view when that lands. */
class PlaceholderView : public BrenvikView
{
public:
    PlaceholderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                     const juce::ValueTree& runtimeDeviceTree);

    bool canGoBack() override { return true; }
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderView)
};
