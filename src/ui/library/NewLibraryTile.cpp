/*
 * Builds a list row whose plus button carries a newly made song tree, which a click passes to the
 * callback given at construction. The inherited cover button is hidden yet still takes part in
 * layout, because the plus button copies its bounds on each resize. The button is drawn by a look
 * the row itself owns, so the destructor detaches that look first.
 */
#include "ui/library/NewLibraryTile.h"

#include "content/library/SongEntry.h"
#include "ui/framework/GlyphSet.h"
#include "ui/library/SongLibraryTile.h"

const juce::Identifier NewLibraryTile::dummyTreeId ("NewEntryComponentDummyTree");

// The highlighted and down flags are ignored, so hovering and pressing leave the background
// unchanged.
void NewLibraryTile::BackgroundButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                        const juce::Colour& colour, bool, bool)
{
    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 8.0f);
}

NewLibraryTile::NewLibraryTile (const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                TreeCallback newSongCallback)
    : LibraryTileRow (persistentTree, runtimeTree, nullptr, nullptr)
{
    plusButton.setLookAndFeel (&backgroundLookAndFeel);
    // Without a glyph the button keeps its plain background. DrawableButton copies the image, so
    // the local drawable may go at once.
    if (auto glyph = GlyphSet::createDrawable ("Glyphs/New"))
        plusButton.setImages (glyph.get());
    plusButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xff323232));
    plusButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0xff323232));

    setNameFontHeight (SongLibraryTile::fontHeight);
    nameLabel.setBorderSize ({});
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setText (TRANS ("New Song"), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameLabel);

    // A fresh song each time the row is made: a rebuild hands out a new UUID.
    SongEntry fresh;
    fresh.setValue (TRANS ("New Song"), MediaEntry::nameId, false);
    fresh.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
    // ValueTree is a counted handle: the button's copy keeps the song's node alive after the local
    // entry is gone.
    plusButton.tree = fresh.valueTree;
    plusButton.onTreeClick = std::move (newSongCallback);

    addAndMakeVisible (plusButton);
    coverButton->setVisible (false);
    moreButton.setVisible (false);
}

NewLibraryTile::~NewLibraryTile()
{
    plusButton.setLookAndFeel (nullptr);
}

void NewLibraryTile::resizedDerived (juce::Rectangle<int> area)
{
    LibraryTileRow::resizedDerived (area);
    plusButton.setBounds (coverButton->getBounds());
}
