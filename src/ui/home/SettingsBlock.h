#pragma once

#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/RegularFontLabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A rounded, coloured strip with a small icon, a short caption and, to the
    right of the caption, a control that a derived block lays out. The
    onboarding pages and the hardware settings show these blocks. */
class SettingsBlock : public juce::Component
{
public:
    static constexpr int innerLeft = 8;
    static constexpr int innerTop = 15;
    static constexpr int iconWidth = 20;
    static constexpr int iconGap = 10;
    static constexpr int labelWidth = 120;
    static constexpr float cornerRadius = 6.0f;
    static constexpr float labelFontHeight = 19.0f;

    /** The icon from SVG data, the caption and the block colour. */
    SettingsBlock (const void* imageData, size_t imageDataSize, const juce::String& labelText,
                   juce::Colour blockColour);
    ~SettingsBlock() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Lays out the derived block's control in the area right of the caption. */
    virtual void resizedDerived (juce::Rectangle<float>) {}

    juce::DrawableButton& getIcon() { return icon; }
    juce::Label& getLabel() { return label; }
    juce::Colour getColour() const { return colour; }

protected:
    /** The same with the icon already drawn (a glyph in a chosen colour). */
    SettingsBlock (std::unique_ptr<juce::Drawable> image, const juce::String& labelText, juce::Colour blockColour);

    juce::DrawableButton icon { {}, juce::DrawableButton::ImageFitted };
    RegularFontLabelLookAndFeel labelLookAndFeel;
    juce::Label label;
    DrawableButtonNoBackground::LookAndFeel iconLookAndFeel;
    const juce::Colour colour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsBlock)
};
