/*
 * Stacks a part button on its caption and keeps the two in step. The caption follows the button on
 * two paths: the wrapped firstPress when the user presses it, and setToggleState when the owner
 * changes it.
 */
#include "ui/framework/ModeButtonWithLabel.h"

ModeButtonWithLabel::ModeButtonWithLabel (LumoMode::ModeId id, ModeButton::PressFunction firstPress,
                                          ModeButton::PressFunction repeatPress)
    : button (
          id,
          // A press turns the button on by itself, so the active part
          // written back later finds the state unchanged: the caption
          // comes with the press.
          [this, firstPress = std::move (firstPress)] (const juce::String& name)
          {
              firstPress (name);
              caption.setVisible (true);
          },
          std::move (repeatPress))
{
    // The wrapper lets clicks through while its children still receive them, so the space around
    // the button does not block what lies behind.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (button);

    caption.setText (LumoMode::getShortName (id).toUpperCase(), juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setLookAndFeel (&captionLookAndFeel);
    caption.setColour (juce::Label::textColourId, juce::Colour (LumoMode::getModeData (id).colour));
    // Added hidden, because the button starts off.
    addChildComponent (caption);
}

ModeButtonWithLabel::~ModeButtonWithLabel()
{
    caption.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

void ModeButtonWithLabel::setToggleState (bool on)
{
    if (button.getToggleState() == on)
        return;

    button.setToggleState (on, juce::dontSendNotification);
    caption.setVisible (on);
}

void ModeButtonWithLabel::resized()
{
    const int h = getHeight();
    // The caption has priority when space is short. At a height of 60 it takes the bottom 14 and
    // the button gets 60 - 14 - 5 = 41; at 10 it takes everything and the button's height is 0,
    // not negative.
    const int labelHeight = juce::jmin (h, captionHeight);
    caption.setBounds (0, h - labelHeight, getWidth(), labelHeight);
    const int rest = h - labelHeight;
    button.setBounds (0, 0, getWidth(), rest - juce::jmin (rest, captionGap));
}
