#pragma once

#include "ui/framework/BrenvikView.h"

/** An opaque full-window view that cannot be left with goBack; home screens
    derive from it. */
class BrenvikFullView : public BrenvikView
{
public:
    BrenvikFullView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                     const juce::ValueTree& runtimeDeviceTree);

    void paint (juce::Graphics& g) override;
    bool canGoBack() override { return false; }

    /** Paints the derived view over the background. */
    virtual void paintDerived (juce::Graphics&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikFullView)
};
