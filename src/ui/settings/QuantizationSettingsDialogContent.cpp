/*
 * Builds a bottom sheet with a title, a quantization selector and an explanation. The selector
 * gets the trees and is set up on its own; this class watches the runtime tree to keep the title
 * in step with the active part, and to show or hide the explanation when that part's quantization
 * changes. Label updates from the tree callbacks pass through the poster. The constructor fills in
 * the first state directly, as the listener reports only later changes.
 */
#include "ui/settings/QuantizationSettingsDialogContent.h"

QuantizationSettingsDialogContent::QuantizationSettingsDialogContent (VoidFunction closeFunction,
                                                                      const juce::ValueTree& viewTree,
                                                                      const juce::ValueTree& persistentTree,
                                                                      const juce::ValueTree& runtimeTree)
    : BrenvikDialogContent (std::move (closeFunction), viewTree, persistentTree, runtimeTree)
{
    quantizeProperties.wrap (runtimeTree);
    // Without an active part this is -1, and the title then reads "Invalid Quantization".
    const int part = (int) quantizeProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);

    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBorderSize ({});
    titleLabel.setText (titleFor (part), juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    quantizeProperties.onQuantize = [this] (LumoMode::ModeId changedPart, LumoQuantize::ml_quantizer_mode mode)
    {
        // The active part is read again at every change, since it can differ from the one at
        // construction. With part 2 active, a new quantization for part 1 is ignored.
        const int active =
            (int) quantizeProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);
        if ((int) changedPart != active)
            return;
        poster.runOrPost ([this, mode] { quantizeChanged ((int) mode); });
    };
    quantizeProperties.onActiveMode = [this] (LumoMode::ModeId newPart)
    {
        // The title is built before posting and captured by value, so the queued update does not
        // depend on the tree.
        const auto title = titleFor ((int) newPart);
        poster.runOrPost ([this, title] { titleLabel.setText (title, juce::dontSendNotification); });
    };
    // The callbacks are set before the listener is attached, so no change can arrive without a
    // handler. The destructor repeats the isBound() test to pair the removal with this call.
    if (quantizeProperties.isBound())
        quantizeProperties.valueTree.addListener (&quantizeProperties);

    explanationLabel.setJustificationType (juce::Justification::centred);
    explanationLabel.setBorderSize ({});
    explanationLabel.setText ("Quantization corrects the note position to a grid\n permanently when recording.",
                              juce::dontSendNotification);
    addAndMakeVisible (explanationLabel);
    explanationLookAndFeel.fontHeight = 17.0f;
    explanationLabel.setLookAndFeel (&explanationLookAndFeel);
    explanationLabel.setColour (juce::Label::textColourId, juce::Colour (0x78ffffff));

    addAndMakeVisible (quantizeSelector);
    quantizeSelector.init (persistentTree, runtimeTree);

    // Uses the part read at the top, so title and explanation start from the same part.
    quantizeChanged ((int) quantizeProperties.getQuantize ((LumoMode::ModeId) part));
}

QuantizationSettingsDialogContent::~QuantizationSettingsDialogContent()
{
    if (quantizeProperties.isBound())
        quantizeProperties.valueTree.removeListener (&quantizeProperties);
    // The look is declared after the label and so is destroyed first; the label must not keep
    // pointing to it.
    explanationLabel.setLookAndFeel (nullptr);
}

juce::String QuantizationSettingsDialogContent::titleFor (int part)
{
    return LumoMode::getShortName (part) + " Quantization";
}

void QuantizationSettingsDialogContent::quantizeChanged (int mode)
{
    // Mode 0 hides the text. Its strip stays reserved in the layout, so nothing has to be laid out
    // again.
    explanationLabel.setVisible (mode != 0);
}

// The sheet covers the full width and the lowest 255 pixels: in a component 600 high it starts at
// y 345. A lower component is covered completely.
juce::Rectangle<float> QuantizationSettingsDialogContent::getOpaqueBounds() const
{
    auto area = getLocalBounds().toFloat();
    return area.removeFromBottom (juce::jmin (255.0f, area.getHeight()));
}

void QuantizationSettingsDialogContent::resizedDerived()
{
    auto panel = getOpaqueBounds();
    // Cuts strips from the top and never more than is left. The strips below add up to 16 + 22 +
    // 30 + 70 + 28 + 32 = 198, which leaves 57 of the 255 free at the bottom.
    auto take = [&panel] (float amount) { return panel.removeFromTop (juce::jmin (amount, panel.getHeight())); };
    take (16.0f);
    auto title = take (22.0f);
    titleLabel.setBounds (roundToIntBounds (title.getX(), title.getY(), title.getWidth(), title.getHeight()));
    take (30.0f);
    auto selectorStrip = take (70.0f);
    // The selector keeps its fixed size, centred in the strip: in a sheet 375 wide it starts at x
    // 20. In a narrower or lower strip it extends beyond the edges.
    auto selector = juce::Rectangle<float> (335.0f, 70.0f).withCentre (selectorStrip.getCentre());
    quantizeSelector.setBounds (
        roundToIntBounds (selector.getX(), selector.getY(), selector.getWidth(), selector.getHeight()));
    take (28.0f);
    auto explanationStrip = take (32.0f);
    // Shares the selector's left edge and width, so the centred text sits under the middle of the
    // selector.
    explanationLabel.setBounds (
        roundToIntBounds (selector.getX(), explanationStrip.getCentreY() - 16.0f, 335.0f, 32.0f));
}
