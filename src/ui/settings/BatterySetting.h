#pragma once

#include "ui/settings/LabelWithRegularFont.h"

#include <memory>

/** The battery row of the settings list: the caption "Battery", the charge
    in percent and a battery glyph that is full, half or low by the charge. */
class BatterySetting : public juce::Component
{
public:
    BatterySetting();

    /** Shows the charge ("<n>%", negative values too) and its glyph. */
    void setPercent (int percent);

    /** The glyph for a charge: full from 80 %, low at 30 % and below, else mid. */
    static juce::String glyphNameFor (int percent);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getGlyphName() const { return glyphName; }
    const juce::Drawable* getIcon() const { return icon.get(); }
    juce::Rectangle<float> getIconArea() const { return iconArea; }

    static inline const juce::Colour percentColour { 0x78ffffff };

    LabelWithRegularFont nameLabel;
    LabelWithRegularFont percentLabel;

private:
    std::unique_ptr<juce::Drawable> icon;
    juce::Rectangle<float> iconArea;
    juce::String glyphName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatterySetting)
};
