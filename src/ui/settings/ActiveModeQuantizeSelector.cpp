/*
 * Keeps a row of three picture buttons and the active part's quantize mode in the device tree in
 * step. A click writes the mode and then lights its button; a change reported by the tree goes
 * through the poster and ends in the same selectMode. The buttons do not toggle themselves, so
 * selectMode alone decides which one is lit. The tree is bound in init, not in the constructor.
 */
#include "ui/settings/ActiveModeQuantizeSelector.h"

#include "ui/framework/GlyphSet.h"

ActiveModeQuantizeSelector::ActiveModeQuantizeSelector()
{
    buttonLookAndFeel.dividerHeight = 38.0f;
    addButton (LumoQuantize::kQuantizeAsRecorded, "As Recorded", "Glyphs/QuantizeRecorded");
    addButton (LumoQuantize::kQuantizeSnapToGrid, "Snap to Grid", "Glyphs/QuantizeGrid");
    addButton (LumoQuantize::kQuantizeGroove, "Lumo Groove", "Glyphs/QuantizeGroove");
}

ActiveModeQuantizeSelector::~ActiveModeQuantizeSelector()
{
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
    // buttonLookAndFeel is declared after quantizeButtons and so is destroyed before them; the
    // buttons must let go of it first.
    for (auto& b : quantizeButtons)
        b.button->setLookAndFeel (nullptr);
}

// The order of the calls fixes each button's index, which resized and getButton rely on.
void ActiveModeQuantizeSelector::addButton (LumoQuantize::ml_quantizer_mode mode, const juce::String& text,
                                            const juce::String& glyph)
{
    auto button = std::make_unique<juce::DrawableButton> (text, juce::DrawableButton::ImageAboveTextLabel);
    button->setLookAndFeel (&buttonLookAndFeel);
    button->setColour (juce::DrawableButton::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x54));
    auto unselected = GlyphSet::createDrawable (glyph, juce::Colour (0x78ffffff));
    auto selected = GlyphSet::createDrawable (glyph);
    // DrawableButton keeps copies of the images, so both drawables may go at the end of this
    // method.
    button->setImages (unselected.get(), nullptr, nullptr, nullptr, selected.get());
    button->setEdgeIndent (17);
    button->onClick = [this, mode] { buttonClicked (mode); };
    addAndMakeVisible (*button);
    if (! quantizeButtons.empty())
        button->setConnectedEdges (juce::Button::ConnectedOnLeft);
    quantizeButtons.push_back ({ mode, std::move (button) });
}

void ActiveModeQuantizeSelector::init (const juce::ValueTree&, const juce::ValueTree& runtimeDeviceTree)
{
    deviceProperties.wrap (runtimeDeviceTree);

    deviceProperties.onQuantize = [this] (LumoMode::ModeId part, LumoQuantize::ml_quantizer_mode mode)
    {
        // Reports about a part that is not active are dropped here, before anything is posted.
        if ((int) part != activePart())
            return;
        poster.runOrPost ([this, mode] { selectMode ((int) mode); });
    };
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId part)
    { poster.runOrPost ([this, part] { selectMode ((int) deviceProperties.getQuantize (part)); }); };
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);

    selectMode ((int) deviceProperties.getQuantize ((LumoMode::ModeId) activePart()));
}

int ActiveModeQuantizeSelector::activePart() const
{
    return (int) deviceProperties.valueTree.getProperty (LumoDeviceProperties::ActiveModePropertyId, -1);
}

void ActiveModeQuantizeSelector::buttonClicked (LumoQuantize::ml_quantizer_mode mode)
{
    deviceProperties.setQuantize ((LumoMode::ModeId) activePart(), mode);
    selectMode ((int) mode);
}

void ActiveModeQuantizeSelector::selectMode (int mode)
{
    // Without dontSendNotification a toggle would count as a click and write the mode back to the
    // tree.
    for (auto& b : quantizeButtons)
        b.button->setToggleState ((int) b.mode == mode, juce::dontSendNotification);
    repaint();
}

void ActiveModeQuantizeSelector::resized()
{
    auto area = getLocalBounds();
    // The last button takes the rounding rest: a width of 100 gives 33, 33 and 34.
    const int third = area.getWidth() / 3;
    quantizeButtons[0].button->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), third)));
    quantizeButtons[1].button->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), third)));
    quantizeButtons[2].button->setBounds (area);
}
