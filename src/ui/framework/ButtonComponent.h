#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain button that paints its look-and-feel's button background in the
    text-button colours (the on colour while toggled on). */
class ButtonComponent : public juce::Button
{
public:
    explicit ButtonComponent (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonComponent)
};
