#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The house look-and-feel: the embedded typefaces, the colour mode (always
    dark) and the drawing rules for drawable buttons and rotary knobs. The
    view controller owns one that every view inherits; widget look-and-feels
    derive from it. */
class BrenvikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrenvikLookAndFeel();
    ~BrenvikLookAndFeel() override = default;

    /** The house typefaces at the framework's default height. Built once, on
        first use from any thread. */
    static juce::Font getRegularFont();
    static juce::Font getBoldFont();
    static juce::Font getLightFont();

    /** The regular house typeface for the default sans-serif name. Making a
        look-and-feel leaves the framework's typeface cache as it is. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    virtual void drawDrawableButtonBackground (juce::Graphics& g, juce::DrawableButton& button);
    virtual juce::Rectangle<int> getDrawableButtonTextBounds (juce::DrawableButton& button, int textHeight);

    /** The caption of an image-above-text drawable button (nothing for other
        styles or a band under 1 px). */
    void drawDrawableButtonCaption (juce::Graphics& g, juce::DrawableButton& button);

    /** Height of the caption band of an image-above-text drawable button; 0
        draws no caption. */
    static int getCaptionHeight (int buttonHeight);

    /** 1 dark, 0 light. */
    int colourMode = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikLookAndFeel)
};
