/*
 * Builds a caption over a strip of radio buttons, one per text, that share one group and one look.
 * Subclasses connect it both ways: writeOnClick sends clicks to a record, and
 * selectOnMessageThread shows a value without notification, so showing it doesn't write it back.
 */
#include "ui/settings/LabelAndMultipleButtons.h"

#include "ui/framework/UiHelpers.h"

LabelAndMultipleButtons::LabelAndMultipleButtons (const juce::String& caption, const juce::StringArray& buttonTexts)
    : label (caption, juce::Justification::centredLeft)
{
    jassert (! buttonTexts.isEmpty());
    addAndMakeVisible (label);
    for (const auto& text : buttonTexts)
    {
        auto button = std::make_unique<juce::TextButton>();
        UiHelpers::setupRadioButton (*this, *button, radioGroupId, text, buttonLookAndFeel, nullptr, false);
        // Each button after the first joins its left neighbour, so the strip reads as one piece.
        if (! buttons.empty())
            button->setConnectedEdges (juce::Button::ConnectedOnLeft);
        buttons.push_back (std::move (button));
    }
    selectButton (0);
}

LabelAndMultipleButtons::~LabelAndMultipleButtons()
{
    // The look is declared after the buttons and destroyed before them, so they must drop it
    // first.
    for (auto& button : buttons)
        button->setLookAndFeel (nullptr);
}

int LabelAndMultipleButtons::getSelectedIndex() const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return (int) i;
    return -1;
}

void LabelAndMultipleButtons::selectButton (int index)
{
    if (index >= 0 && index < (int) buttons.size())
        buttons[(size_t) index]->setToggleState (true, juce::dontSendNotification);
}

void LabelAndMultipleButtons::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float n = (float) buttons.size();
    // Equal shares of the width: 300 pixels and three buttons give 100 each.
    const float b = n > 0.0f ? width / n : 0.0f;
    const float captionHeight = juce::jmin (height, 44.0f);
    label.setBounds (juce::Rectangle<float> (0.0f, 0.0f, width, captionHeight).toNearestInt());

    const float stripTop = captionHeight;
    const float stripHeight = juce::jmin (44.0f, height - captionHeight);
    // Centres the 30 pixel buttons in the strip. At height 90 the caption takes 44, the strip 44,
    // and y is 44 + 7 = 51.
    const float y = stripTop + (stripHeight - 30.0f) / 2.0f;
    float x = 0.0f;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const float left = width - x;
        const bool last = i + 1 == buttons.size();
        const float cell = last ? left : juce::jmin (b, left);
        buttons[i]->setBounds (juce::Rectangle<float> (x + (cell - b) / 2.0f, y, b, 30.0f).toNearestInt());
        x += cell;
    }
}

void LabelAndMultipleButtons::writeOnClick (ValueTreeWrapper& record, const juce::Identifier& property,
                                            const std::vector<int>& values)
{
    // The record and the identifier are captured by reference and must outlive the buttons; the
    // value is copied.
    for (size_t i = 0; i < buttons.size() && i < values.size(); ++i)
        buttons[i]->onClick = [&record, &property, value = values[i]] { record.setValue (value, property, false); };
}

void LabelAndMultipleButtons::selectOnMessageThread (int index)
{
    poster.runOrPost ([this, index] { selectButton (index); });
}
