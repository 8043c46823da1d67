#pragma once

#include "ui/framework/RegularFontLabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An entry's tags as grey chips, laid out top to bottom and continued in a
    new column to the right when the height is used up. */
class TagDisplayComponent : public juce::Component
{
public:
    static constexpr float maxChipTextWidth = 128.0f;

    /** Grey rounded chip with white text. */
    class TagLabelLookAndFeel : public RegularFontLabelLookAndFeel
    {
    public:
        using RegularFontLabelLookAndFeel::getLabelFont;
        void drawLabel (juce::Graphics& g, juce::Label& label) override;
        juce::Font getLabelFont (juce::Label&) override { return getRegularFont().withHeight (13.0f); }
        juce::BorderSize<int> getLabelBorderSize (juce::Label&) override { return { 5, 5, 5, 5 }; }
    };

    TagDisplayComponent();
    ~TagDisplayComponent() override;

    void setTags (const juce::StringArray& newTags);
    void resized() override;

    const juce::OwnedArray<juce::Label>& getTagLabels() const { return tagLabels; }

private:
    TagLabelLookAndFeel lookAndFeel;
    juce::StringArray tags;
    juce::OwnedArray<juce::Label> tagLabels;
    juce::FlexBox flexBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagDisplayComponent)
};
