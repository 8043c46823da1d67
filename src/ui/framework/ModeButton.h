#pragma once

#include "device/state/LumoMode.h"
#include "ui/framework/BrenvikLookAndFeel.h"

#include <functional>

/** The round button of one instrument part: its glyph (pale when off, in
    the part's dark colour when hovered or on) and, when on, a disc in the
    part's light colour behind it. All part buttons share one radio group. */
class ModeButton : public juce::DrawableButton
{
public:
    static constexpr int radioGroupId = 0x68257841;
    static constexpr float discDiameter = 56.0f;

    using PressFunction = std::function<void (const juce::String& modeName)>;

    /** Draws the disc while the button is on; nothing while it is off. */
    class ModeButtonLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
    };

    /** A button whose owner reacts to its clicks. */
    explicit ModeButton (LumoMode::ModeId id);

    /** A button that acts on press: firstPress with the part's long name when
        it was off, repeatPress when it was already on; either way it is on
        afterwards. Both functions must be set. */
    ModeButton (LumoMode::ModeId id, PressFunction firstPress, PressFunction repeatPress);

    ~ModeButton() override;

    LumoMode::ModeId getModeId() const { return modeId; }

    /** The shared glyph of a part, active or inactive; none for ids outside
        Drums..Lead. Built once and kept until exit; callers do not own it. */
    static const juce::Drawable* getModeImage (LumoMode::ModeId id, bool active);

private:
    ModeButtonLookAndFeel lookAndFeel;
    LumoMode::ModeId modeId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButton)
};
