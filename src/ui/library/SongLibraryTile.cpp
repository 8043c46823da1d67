/*
 * Keeps one row in step with two trees: the song it shows and the edit-buffer song found in the
 * runtime tree. The row listens to both, and each property change goes through the poster to
 * propertyChanged, which refreshes the name, the cover or the highlight. The constructor and
 * rebindTo share bind, so an existing row can be pointed at another song.
 */
#include "ui/library/SongLibraryTile.h"

SongLibraryTile::SongLibraryTile (const juce::ValueTree& songTree, const juce::ValueTree& persistentTree,
                                  const juce::ValueTree& runtimeTree, TreeCallback onCoverClicked,
                                  TreeCallback onMoreClicked)
    : LibraryTileRow (persistentTree, runtimeTree, std::move (onCoverClicked), std::move (onMoreClicked)),
      song (songTree), editBufferSong (runtimeTree)
{
    editBufferSong.valueTree.addListener (this);

    setNameFontHeight (fontHeight);
    nameLabel.setBorderSize ({});
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameLabel);

    bind (songTree);
}

bool SongLibraryTile::rebindTo (const juce::ValueTree& songTree)
{
    if (songTree != song.valueTree)
    {
        // The listener comes off before the wrapper changes its tree; bind puts it back on the new
        // one.
        song.valueTree.removeListener (this);
        song.wrap (songTree);
        bind (songTree);
    }
    return true;
}

void SongLibraryTile::bind (const juce::ValueTree& songTree)
{
    // Listens only if the wrapper really holds the song that was passed in.
    if (song.valueTree == songTree)
        song.valueTree.addListener (this);

    moreButton.tree = song.valueTree;
    coverButton->tree = song.valueTree;
    setCoverImages();

    setTitle (song.valueTree.getProperty (MediaEntry::nameId).toString());
    nameLabel.setText (song.valueTree.getProperty (MediaEntry::nameId).toString(), juce::dontSendNotification);
    updateSelected();
}

SongLibraryTile::~SongLibraryTile()
{
    song.valueTree.removeListener (this);
    editBufferSong.valueTree.removeListener (this);
}

// Compares text only, so two songs of the same name both match, and a missing name equals an empty
// one.
bool SongLibraryTile::namesMatch (const juce::ValueTree& songTree, const juce::ValueTree& editBufferTree)
{
    return songTree.getProperty (MediaEntry::nameId).toString() ==
           editBufferTree.getProperty (MediaEntry::nameId).toString();
}

void SongLibraryTile::setCoverImages()
{
    coverButton->setCoverImage (song.getCoverImage());
}

void SongLibraryTile::updateSelected()
{
    setSelected (namesMatch (song.valueTree, editBufferSong.valueTree));
    repaint();
}

void SongLibraryTile::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The instrument's song may be renamed where its replies are decoded:
    // nothing of the row is touched before the message thread.
    poster.runOrPost ([this, tree, property] { propertyChanged (tree, property); });
}

void SongLibraryTile::propertyChanged (const juce::ValueTree& tree, const juce::Identifier& property)
{
    // isAChildOf accepts any depth below the song. For the edit-buffer song, a change of any
    // property compares the names again.
    if (tree == song.valueTree && property == MediaEntry::nameId)
        nameLabel.setText (tree.getProperty (property).toString(), juce::dontSendNotification);
    else if (property == MediaEntry::coverImageRefId && tree.isAChildOf (song.valueTree))
        setCoverImages();
    else if (tree == editBufferSong.valueTree)
        updateSelected();
}
