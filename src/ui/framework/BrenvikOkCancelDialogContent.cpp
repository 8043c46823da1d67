/*
 * Builds a centred card from a title, a message and two buttons, and stacks them from top to
 * bottom. The panel height derives from the message height, so a derived class that reserves more
 * text space gets a taller card and the rows below move down. The cancel function also serves as
 * the base class's close function, so a click outside the card leads to it as well.
 */
#include "ui/framework/BrenvikOkCancelDialogContent.h"

#include "ui/framework/UiHelpers.h"

BrenvikOkCancelDialogContent::BrenvikOkCancelDialogContent (const juce::ValueTree& viewPropertiesTree,
                                                            const juce::ValueTree& persistentTree,
                                                            const juce::ValueTree& runtimeTree, VoidFunction okFunction,
                                                            VoidFunction cancelFunction)
    : BrenvikDialogContent (cancelFunction, viewPropertiesTree, persistentTree, runtimeTree)
{
    closeButton.setVisible (false);
    roundBottomCorners = true;
    repaint();

    // Without the label's default border the title text starts exactly at the panel's inner
    // margin, level with the message and the buttons.
    titleLabel.setBorderSize ({});
    titleLabel.setText ("Title", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setLookAndFeel (&titleLookAndFeel);

    addAndMakeVisible (messageText);
    auto& editor = messageText.getTextEditor();
    editor.setTextToShowWhenEmpty ("text", juce::Colour (0x78ffffff));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0x78ffffff));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // JUCE applies this font to text added afterwards, so it is set before a message is filled in.
    editor.setFont (BrenvikLookAndFeel::getRegularFont().withHeight (15.0f));

    okCallback = okFunction;
    cancelCallback = cancelFunction;

    // The buttons hold copies, so assigning okCallback or cancelCallback later does not change
    // what a click runs. An empty function is skipped, since calling one would throw.
    auto cancelCopy = cancelCallback;
    auto okCopy = okCallback;
    UiHelpers::setupButton (*this, cancelButton, "CANCEL",
                            [cancelCopy]
                            {
                                if (cancelCopy)
                                    cancelCopy();
                            });
    UiHelpers::setupButton (*this, okButton, "OK",
                            [okCopy]
                            {
                                if (okCopy)
                                    okCopy();
                            });
}

BrenvikOkCancelDialogContent::~BrenvikOkCancelDialogContent()
{
    titleLabel.setLookAndFeel (nullptr);
}

juce::Rectangle<float> BrenvikOkCancelDialogContent::getOpaqueBounds() const
{
    const auto parent =
        getParentComponent() != nullptr ? getParentComponent()->getBounds().toFloat() : juce::Rectangle<float>();
    // The 135 covers the margins (40), title (22), gaps (10 and 20) and 43 for the button row.
    // With the default 32 px message the card is 167 high.
    const float t = getDragScrollableTextHeight() + 135.0f;
    return { parent.getX() + (parent.getWidth() - cardWidth) * 0.5f, parent.getY() + (parent.getHeight() - t) * 0.5f,
             cardWidth, t };
}

void BrenvikOkCancelDialogContent::resizedDerived()
{
    const auto panel = getOpaqueBounds();
    const float x = panel.getX() + 20.0f;
    const float w = juce::jmax (0.0f, panel.getWidth() - 40.0f);
    float top = panel.getY() + 20.0f;
    float remaining = juce::jmax (0.0f, panel.getHeight() - 40.0f);

    // Hands out height from the top and never more than is left, so rows in a panel that is too
    // short shrink to zero instead of running past its inner margin.
    const auto take = [&] (float wanted)
    {
        const float used = juce::jmin (remaining, wanted);
        top += used;
        remaining -= used;
        return used;
    };

    const float titleTop = top;
    const float a = take (22.0f);
    titleLabel.setBounds (roundToIntBounds (x, titleTop, w, a));
    take (10.0f);

    const float messageTop = top;
    const float b = take (getDragScrollableTextHeight());
    messageText.setBounds (roundToIntBounds (x, messageTop, w, b));
    // JUCE calls resized from setBounds only when the size changes, so the explicit call lays the
    // text out again even at the same size.
    messageText.resized();
    take (20.0f);

    const float c = juce::jmin (remaining, 32.0f);
    // OK is placed first, from the right, and Cancel gets at most what remains. Of the 265 px
    // inner width each takes 128, which leaves a 9 px gap.
    const float o = juce::jmin (w, 128.0f);
    okButton.setBounds (roundToIntBounds (x + w - o, top, o, c));
    cancelButton.setBounds (roundToIntBounds (x, top, juce::jmin (w - o, 128.0f), c));
}
