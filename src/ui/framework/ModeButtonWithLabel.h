#pragma once

#include "ui/framework/ModeButton.h"

/** A part button with its caption (the short name in capitals, in the part's
    light colour) under it, shown only while the button is on. */
class ModeButtonWithLabel : public juce::Component
{
public:
    static constexpr int captionHeight = 14;
    static constexpr int captionGap = 5;

    /** Caption font: the bold house font at height 14. */
    class ModeButtoLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return getBoldFont().withHeight (14.0f); }
    };

    ModeButtonWithLabel (LumoMode::ModeId id, ModeButton::PressFunction firstPress,
                         ModeButton::PressFunction repeatPress);
    ~ModeButtonWithLabel() override;

    /** Changes the button without notification and shows the caption with it;
        the current state changes nothing. */
    void setToggleState (bool on);

    void resized() override;

    ModeButton& getButton() { return button; }
    juce::Label& getCaption() { return caption; }

private:
    ModeButton button;
    ModeButtoLookAndFeel captionLookAndFeel;
    juce::Label caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButtonWithLabel)
};
