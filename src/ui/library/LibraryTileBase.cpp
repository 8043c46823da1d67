/*
 * Holds what all library tiles have in common: the name label, the "more" button, the selection
 * background and the looks they draw with. The looks live in one object made at first use, and
 * tiles only borrow them, so opening or closing a screen neither builds nor frees them. Layout
 * passes from resized to resizedDerived, where a subclass places the parts; the cover button may
 * be null until a subclass makes it.
 */
#include "ui/library/LibraryTileBase.h"

#include "ui/framework/RegularFontLabelLookAndFeel.h"
#include "ui/framework/UiHelpers.h"
#include "ui/library/LibraryGlyphs.h"

#include <map>

const juce::Colour LibraryTileBase::selectedColour (0xff1ebeff);

struct LibraryTileBase::SharedLooks : public juce::DeletedAtShutdown
{
    SharedLooks()
    {
        using CoverLook = ValueTreeImageButton::RoundedRectangleImageButtonLnF;
        // The two looks differ in type, so both are cast to the base they share to stand in one
        // list.
        for (auto* cover : { static_cast<CoverLook*> (&rowCover), static_cast<CoverLook*> (&presetCover) })
        {
            cover->cornerSize = 6.0f;
            cover->frameThickness = 1.3f;
            cover->keepsDrawnPictures = true;
        }
    }

    RegularFontLabelLookAndFeel& nameLook (float height)
    {
        // The exact float is the key: every tile asking for 19.0f gets the same look, while
        // another height makes a new one. Looks are held by pointer, so references given out stay
        // valid as the map grows.
        auto& look = names[height];
        if (look == nullptr)
        {
            look = std::make_unique<RegularFontLabelLookAndFeel>();
            look->fontHeight = height;
        }
        return *look;
    }

    ~SharedLooks() override { instance = nullptr; }

    std::map<float, std::unique_ptr<RegularFontLabelLookAndFeel>> names;
    ValueTreeImageButton::RoundedRectangleImageButtonLnF rowCover;
    SwatchLook presetCover;

    static SharedLooks* instance;
};

LibraryTileBase::SharedLooks* LibraryTileBase::SharedLooks::instance = nullptr;

LibraryTileBase::SharedLooks& LibraryTileBase::looks()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (SharedLooks::instance == nullptr)
        SharedLooks::instance = new SharedLooks();
    return *SharedLooks::instance;
}

LibraryTileBase::LibraryTileBase (const juce::ValueTree& first, const juce::ValueTree& second,
                                  TreeCallback onMoreClicked)
    : firstTree (first), secondTree (second)
{
    nameLabel.setJustificationType (juce::Justification::left);
    setNameFontHeight (19.0f);

    UiHelpers::setupButtonBase (*this, moreButton, "...", nullptr);
    moreButton.onTreeClick = std::move (onMoreClicked);
    moreButton.setImages (&LibraryGlyphs::get ("Glyphs/More"));
}

LibraryTileBase::~LibraryTileBase()
{
    // The label lets go of the borrowed look before it is destroyed.
    nameLabel.setLookAndFeel (nullptr);
    coverButton.reset();
}

void LibraryTileBase::setNameFontHeight (float height)
{
    // This switches the label to another shared look rather than changing the current one, so
    // other tiles keep their height.
    nameLabel.setLookAndFeel (&looks().nameLook (height));
}

ValueTreeImageButton::RoundedRectangleImageButtonLnF& LibraryTileBase::getRowCoverLook()
{
    return looks().rowCover;
}

LibraryTileBase::SwatchLook& LibraryTileBase::getPresetCoverLook()
{
    return looks().presetCover;
}

void LibraryTileBase::paint (juce::Graphics& g)
{
    g.fillAll (selected ? selectedColour : juce::Colour (0xff000000));
}

void LibraryTileBase::resized()
{
    resizedDerived (getLocalBounds());
}

void LibraryTileBase::setSelected (bool shouldBeSelected)
{
    // Setting the same state again costs no repaint, so a list may call this on all its tiles.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}
