#pragma once

#include "ui/home/DrawableInEllipse.h"
#include "ui/home/OnboardingView.h"

/** Onboarding step 01: switch the instrument on. The first screen after
    start while the welcome screens are active; its next arrow opens the
    connect page. */
class PowerOnView : public OnboardingView
{
public:
    static const juce::String BrenvikViewName; // "PowerOnView"
    static const juce::String text;

    PowerOnView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);

    juce::Colour getBackgroundColour() override { return juce::Colour (0xff19dcb4); }
    juce::Component& getDrawable() override { return image; }

private:
    DrawableInEllipse image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerOnView)
};
