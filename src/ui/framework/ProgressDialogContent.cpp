/*
 * Shows a centred spinner with a shadowed message under it, driven from two sides. A text change
 * in the runtime tree goes through the poster to showMessage, which lays the text out again, while
 * the clock calls tick to move the spinner on. The constructor takes over the text already in the
 * tree before it starts listening, and the destructor ends the listening.
 */
#include "ui/framework/ProgressDialogContent.h"

#include "ui/framework/BrenvikLookAndFeel.h"

#include <cmath>

ProgressDialogContent::ProgressDialogContent (const juce::ValueTree& viewPropertiesTree,
                                              const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                              VoidFunction closeFunction)
    : BrenvikDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree)
{
    closeButton.setVisible (false);

    progressProperties.wrap (runtimeTree);
    // The callback reports changes, so a text written before the dialog was built has to be read
    // from the tree.
    const auto current =
        progressProperties.valueTree.getProperty (LumoDeviceProperties::ProgressMessagePropertyId).toString();
    if (current != shownMessage)
        showMessage (current);

    progressProperties.onProgressMessage = [this] (juce::String message)
    {
        poster.runOrPost (
            [this, message]
            {
                // Compared when the update runs rather than when it is queued, so a text already
                // on show causes no new layout.
                if (message != shownMessage)
                    showMessage (message);
            });
    };
    if (progressProperties.isBound())
        progressProperties.valueTree.addListener (&progressProperties);

    // Nothing closes this content: clicks outside it run nothing.
    closeCallback = nullptr;

    addAndMakeVisible (waitingAnimation);
    waitingAnimation.setProgress (progress);
    clock.start();
}

ProgressDialogContent::~ProgressDialogContent()
{
    // The tree outlives this content and would otherwise call a destroyed listener.
    if (progressProperties.isBound())
        progressProperties.valueTree.removeListener (&progressProperties);
}

juce::Rectangle<float> ProgressDialogContent::getOpaqueBounds() const
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // A height of 200 gives a side of 80; from a height of 325 upwards it stays at 130.
    const float s = juce::jmin (maximumSpinnerSide, 0.4f * h);
    return { w / 2.0f - s / 2.0f, h / 2.0f - s / 2.0f, s, s };
}

void ProgressDialogContent::showMessage (const juce::String& message)
{
    shownMessage = message;
    text.setText (message);
    shadowText.setText (message);
    // The text layouts are built there, so new text without this call would still be drawn as the
    // old one.
    resizedDerived();
}

void ProgressDialogContent::resizedDerived()
{
    const auto square = getOpaqueBounds();
    const auto bounds = roundToIntBounds (square.getX(), square.getY(), square.getWidth(), square.getHeight());
    waitingAnimation.setBounds (bounds);

    const auto font = BrenvikLookAndFeel::getRegularFont().withHeight (17.5f);
    const auto layOut = [this, &font] (juce::AttributedString& s, juce::TextLayout& layout, juce::Colour colour)
    {
        s.setColour (colour);
        s.setFont (font);
        s.setJustification (juce::Justification::centred);
        layout.createLayoutWithBalancedLineLengths (s, (float) getWidth());
    };

    layOut (text, textLayout, juce::Colour (0xffffffff));
    // Needs the height of textLayout, so the main text is laid out first. The added 1 makes up for
    // the fraction that the cast cuts off.
    textArea = { bounds.getX(), bounds.getBottom() + 5, bounds.getWidth(), (int) textLayout.getHeight() + 1 };
    layOut (shadowText, shadowLayout, juce::Colour (0xbf000000));
}

void ProgressDialogContent::paint (juce::Graphics& g)
{
    // The shadow goes first, one pixel right and down, so that the white text covers it.
    shadowLayout.draw (g, textArea.translated (1, 1).toFloat());
    textLayout.draw (g, textArea.toFloat());
}

void ProgressDialogContent::tick()
{
    // Starting at 0.1, the steps of 0.005 reach the limit of 1 after about 180 ticks; progress
    // then restarts at 0.
    float p = progress + progressStep;
    if (p >= progressLimit)
        p = 0.0f;
    progress = juce::jlimit (0.0f, progressLimit, p);
    waitingAnimation.setProgress (progress);
    repaint();
}
