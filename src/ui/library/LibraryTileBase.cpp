#include "ui/library/LibraryTileBase.h"

#include "ui/framework/UiHelpers.h"
#include "ui/library/LibraryGlyphs.h"

const juce::Colour LibraryTileBase::selectedColour (0xff1ebeff);

LibraryTileBase::LibraryTileBase (const juce::ValueTree& first, const juce::ValueTree& second,
                                  TreeCallback onMoreClicked)
    : firstTree (first), secondTree (second)
{
    nameLabel.setJustificationType (juce::Justification::left);
    nameLabel.setLookAndFeel (&labelLookAndFeel);

    UiHelpers::setupButtonBase (*this, moreButton, "...", nullptr);
    moreButton.onTreeClick = std::move (onMoreClicked);
    moreButton.setImages (&LibraryGlyphs::get ("Glyphs/More"));
}

LibraryTileBase::~LibraryTileBase()
{
    nameLabel.setLookAndFeel (nullptr);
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
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}
