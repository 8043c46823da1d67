/*
 * Draws the part buttons and, for the press-driven variant, runs their callbacks. The glyphs are
 * parsed into one shared set, which the constructor hands to the button as its off, hover and on
 * images. The look-and-feel adds the coloured disc from the toggle state alone, so whatever
 * changes that state also changes the disc.
 */
#include "ui/framework/ModeButton.h"

#include "BinaryData.h"

#include <array>
#include <memory>

namespace
{
struct GlyphData
{
    const unsigned char* active;
    std::size_t activeSize;
    const unsigned char* inactive;
    std::size_t inactiveSize;
};

// The part's id is the index into this table, so the rows must follow the order of the ids from
// Drums to Lead. Another part needs a row here, a larger size here and in GlyphSet, and a wider
// range check in getModeImage.
const std::array<GlyphData, 4> glyphData { {
    { BinaryData::Mode_Drum_Active_svg, BinaryData::Mode_Drum_Active_svgSize, BinaryData::Mode_Drum_Inactive_svg,
      BinaryData::Mode_Drum_Inactive_svgSize },
    { BinaryData::Mode_Bass_Active_svg, BinaryData::Mode_Bass_Active_svgSize, BinaryData::Mode_Bass_Inactive_svg,
      BinaryData::Mode_Bass_Inactive_svgSize },
    { BinaryData::Mode_Chord_Active_svg, BinaryData::Mode_Chord_Active_svgSize, BinaryData::Mode_Chord_Inactive_svg,
      BinaryData::Mode_Chord_Inactive_svgSize },
    { BinaryData::Mode_Lead_Active_svg, BinaryData::Mode_Lead_Active_svgSize, BinaryData::Mode_Lead_Inactive_svg,
      BinaryData::Mode_Lead_Inactive_svgSize },
} };

// The parsed glyphs, under the same indices as glyphData. An image that cannot be parsed leaves
// its slot null, and getModeImage then returns null for it.
struct GlyphSet
{
    GlyphSet()
    {
        for (size_t i = 0; i < glyphData.size(); ++i)
        {
            active[i] = juce::Drawable::createFromImageData (glyphData[i].active, (size_t) glyphData[i].activeSize);
            inactive[i] =
                juce::Drawable::createFromImageData (glyphData[i].inactive, (size_t) glyphData[i].inactiveSize);
        }
    }
    std::array<std::unique_ptr<juce::Drawable>, 4> active, inactive;
};
} // namespace

const juce::Drawable* ModeButton::getModeImage (LumoMode::ModeId id, bool active)
{
    // The id becomes an array index below, so values such as Invalid have to be turned away first.
    if (id < LumoMode::Drums || id > LumoMode::Lead)
        return nullptr;

    // Parsed on the first request with a valid id, not at program start.
    static const GlyphSet glyphs;
    const auto index = (size_t) id;
    return active ? glyphs.active[index].get() : glyphs.inactive[index].get();
}

void ModeButton::ModeButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                              const juce::Colour&, bool, bool)
{
    if (! button.getToggleState())
        return;

    // A button of another class gets the colour that the mode data holds for Invalid.
    const auto* modeButton = dynamic_cast<ModeButton*> (&button);
    const int id = modeButton != nullptr ? (int) modeButton->getModeId() : (int) LumoMode::Invalid;

    // A disc of fixed size, centred: four quarter arcs from the top, clockwise.
    const float cx = (float) button.getWidth() / 2.0f;
    const float cy = (float) button.getHeight() / 2.0f;
    const float r = discDiameter / 2.0f;
    // A cubic curve comes close to a quarter circle when its handles are about 0.55 of the radius
    // long; here r is 28 and k is 15.4.
    const float k = 0.55f * r;
    juce::Path disc;
    disc.startNewSubPath (cx, cy - r);
    disc.cubicTo (cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    disc.cubicTo (cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    disc.cubicTo (cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    disc.cubicTo (cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    disc.closeSubPath();

    g.setColour (juce::Colour (LumoMode::getModeData (id).colour));
    g.fillPath (disc);
}

ModeButton::ModeButton (LumoMode::ModeId id)
    : juce::DrawableButton (LumoMode::getShortName (id), juce::DrawableButton::ImageOnButtonBackground), modeId (id)
{
    setLookAndFeel (&lookAndFeel);
    // The order is normal, over, down, disabled, normal-on. With no down image of its own, a
    // pressed button falls back to the hover or on glyph.
    setImages (getModeImage (id, false), getModeImage (id, true), nullptr, nullptr, getModeImage (id, true));
    setEdgeIndent (20);
    // A click does not flip the state by itself; it changes through setToggleState.
    setToggleable (true);
    // JUCE applies a radio group among the buttons of one parent component.
    setRadioGroupId (radioGroupId);
}

ModeButton::ModeButton (LumoMode::ModeId id, PressFunction firstPress, PressFunction repeatPress) : ModeButton (id)
{
    onStateChange = [this, firstPress, repeatPress]
    {
        // The callback also runs when the mouse enters, leaves or releases the button; only the
        // change to down counts as a press.
        if (getState() != juce::Button::buttonDown)
            return;

        const auto name = LumoMode::getName (modeId);
        if (getToggleState())
            repeatPress (name);
        else
            firstPress (name);
        // Set after the test above, so that an off button takes the firstPress branch. A
        // notification here would enter this handler again while the button is still down and run
        // repeatPress as well.
        setToggleState (true, juce::dontSendNotification);
    };
}

ModeButton::~ModeButton()
{
    // The look-and-feel is a member and is destroyed before the button's base class, which must
    // not keep pointing to it.
    setLookAndFeel (nullptr);
}
