#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A list row: its text on the left (or right), its drawing in a narrow
    column near the right edge, and an optional rule along the bottom. */
class TextButtonWithDrawableOnRight : public juce::DrawableButton
{
public:
    TextButtonWithDrawableOnRight (const juce::String& name, juce::Justification textJustification);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    juce::Rectangle<float> getImageBounds() const override;

    juce::Justification textJustification;
    juce::Colour textColour { juce::Colours::white };
    bool drawBottomLine = false;
    int textX = 15;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonWithDrawableOnRight)
};
