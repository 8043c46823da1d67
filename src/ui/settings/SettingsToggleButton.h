#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The on/off switch of a settings row. A click flips it and reports the new
    state; while inactive (for a while after a change, or while it or a parent
    is disabled) it ignores clicks and is drawn dimmed. */
class SettingsToggleButton : public juce::Component, private juce::Timer
{
public:
    SettingsToggleButton();
    ~SettingsToggleButton() override;

    /** Shows the state; calls no callback and leaves an inactive period running. */
    void setOn (bool shouldBeOn);

    /** Ignores clicks and draws dimmed until the time has passed. */
    void makeInactiveFor (int milliseconds);

    /** Takes the pictures for on and off. */
    void setImages (std::unique_ptr<juce::Drawable> off, std::unique_ptr<juce::Drawable> on);

    bool getIsOn() const { return isOn; }
    bool getIsInactive() const { return isInactive; }
    bool isInactiveTimerRunning() const { return isTimerRunning(); }
    int getInactiveIntervalMs() const { return getTimerInterval(); }

    /** Ends an inactive period as its timer does (for tests that drive time by hand). */
    void timerCallback() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

    /** Opacity of the picture while inactive. */
    static constexpr float inactiveOpacity = 0.25f;

    std::function<void (bool)> onStateChange;

private:
    bool isOn = false;
    bool isInactive = false;
    std::unique_ptr<juce::Drawable> offImage;
    std::unique_ptr<juce::Drawable> onImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsToggleButton)
};
