/*
 * Holds an on/off state and an inactive flag that clicks, the timer and the component's enablement
 * change. Each change ends in a repaint, and paint() picks the picture and its opacity from the
 * two.
 */
#include "ui/settings/SettingsToggleButton.h"

SettingsToggleButton::SettingsToggleButton() = default;

SettingsToggleButton::~SettingsToggleButton()
{
    stopTimer();
}

void SettingsToggleButton::setOn (bool shouldBeOn)
{
    isOn = shouldBeOn;
    repaint();
}

void SettingsToggleButton::makeInactiveFor (int milliseconds)
{
    isInactive = true;
    repaint();
    // Starting a running JUCE timer restarts it, so a second call replaces the time left.
    startTimer (milliseconds);
}

void SettingsToggleButton::setImages (std::unique_ptr<juce::Drawable> off, std::unique_ptr<juce::Drawable> on)
{
    offImage = std::move (off);
    onImage = std::move (on);
    repaint();
}

void SettingsToggleButton::timerCallback()
{
    isInactive = false;
    stopTimer();
    repaint();
}

void SettingsToggleButton::mouseUp (const juce::MouseEvent&)
{
    if (isInactive)
        return;
    // Flipped before the callback, so a listener that calls getIsOn() sees the state it is told.
    isOn = ! isOn;
    if (onStateChange)
        onStateChange (isOn);
    repaint();
}

void SettingsToggleButton::enablementChanged()
{
    isInactive = ! isEnabled();
    repaint();
}

void SettingsToggleButton::paint (juce::Graphics& g)
{
    auto* image = isOn ? onImage.get() : offImage.get();
    if (image == nullptr)
        return;

    // One pixel stays free on the left and right; the bounds at zero keep a tiny button from a
    // negative size.
    const juce::Rectangle<float> area (1.0f, 0.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f),
                                       juce::jmax (0.0f, (float) getHeight()));
    // The pictures put the knob on the far side: turned half round, it sits on
    // the right when on.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (
        juce::AffineTransform::rotation (juce::MathConstants<float>::pi, area.getCentreX(), area.getCentreY()));
    image->drawWithin (g, area, juce::RectanglePlacement::centred, isInactive ? inactiveOpacity : 1.0f);
}
