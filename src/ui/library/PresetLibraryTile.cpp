#include "ui/library/PresetLibraryTile.h"

PresetLibraryTile::PresetLibraryTile (const juce::ValueTree& presetTree, const juce::ValueTree& persistentTree,
                                      const juce::ValueTree& runtimeTree, TreeCallback onCoverClicked,
                                      TreeCallback onMoreClicked)
    : LibraryTileGrid (persistentTree, runtimeTree, std::move (onMoreClicked))
{
    auto swatch = std::make_unique<ValueTreeImageButtonWithColourSwatch>();
    // The outline is drawn by the look-and-feel the button has installed.
    swatch->swatchLookAndFeel.cornerSize = 6.0f;
    swatch->swatchLookAndFeel.frameThickness = 1.3f;
    swatch->onTreeClick = std::move (onCoverClicked);
    coverButton = std::move (swatch);
    addAndMakeVisible (*coverButton);

    presetLocations.wrap (persistentTree);
    listenedLocations = presetLocations.valueTree;
    listenedLocations.addListener (this);
    commProperties.wrap (runtimeTree);
    // Bound as it stands: a tile needs no sound, so a deferred record stays deferred.
    presetEntry.wrap (presetTree);

    coverButton->tree = presetTree;
    moreButton.tree = presetTree;
    setCoverImages();

    const auto name = presetTree.getProperty (MediaEntry::nameId).toString();
    labelLookAndFeel.fontHeight = 20.0f;
    setTitle (name);
    nameLabel.setBorderSize ({});
    nameLabel.setText (name, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    nameLabel.getTextValue().referTo (presetEntry.valueTree.getPropertyAsValue (MediaEntry::nameId, nullptr));
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    presetEntry.valueTree.addListener (this);
    refresh();
}

PresetLibraryTile::~PresetLibraryTile()
{
    stopTimer();
    presetEntry.valueTree.removeListener (this);
    listenedLocations.removeListener (this);
}

ValueTreeImageButtonWithColourSwatch* PresetLibraryTile::getSwatchButton() const
{
    return dynamic_cast<ValueTreeImageButtonWithColourSwatch*> (coverButton.get());
}

void PresetLibraryTile::setCoverImages()
{
    coverButton->setCoverImage (MediaEntry (presetEntry.valueTree).getCoverImage());
}

void PresetLibraryTile::refresh()
{
    auto* swatch = getSwatchButton();
    if (swatch == nullptr)
        return;
    ++numRefreshes;
    const auto& tree = presetEntry.valueTree;
    const auto colour = juce::Colour (
        LumoMode::getModeData (LumoMode::getModeId (tree.getProperty (PresetEntry::modeId).toString())).colour);
    const juce::Uuid uuid (tree.getProperty (MediaEntry::uuidId).toString());
    const auto localFile = presetLocations.getLocalFile (uuid);
    const bool local = localFile != juce::File() && localFile.existsAsFile();
    const bool onDevice =
        presetLocations.getDeviceUrl (uuid, commProperties.getHardwareSerialNumber()).toString (true).isNotEmpty();
    swatch->setMarks (colour, local, onDevice);
}

void PresetLibraryTile::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == MediaEntry::nameId)
        setTitle (presetEntry.valueTree.getProperty (MediaEntry::nameId).toString());
    else if (property == MediaEntry::coverImageRefId)
        setCoverImages();
    startTimer (refreshDelayMs);
}

void PresetLibraryTile::timerCallback()
{
    stopTimer();
    refresh();
}
