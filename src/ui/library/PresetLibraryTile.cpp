/*
 * Shows one preset as a cover, a name and storage marks, and can be switched to another preset.
 * Binding moves the buttons, label and listener to the new tree and refreshes at once. Later
 * changes update the title or cover immediately, while the swatch and marks wait for a timer that
 * each change restarts.
 */
#include "ui/library/PresetLibraryTile.h"

PresetLibraryTile::PresetLibraryTile (const juce::ValueTree& presetTree, const juce::ValueTree& persistentTree,
                                      const juce::ValueTree& runtimeTree, const MediaLocations& locations,
                                      const CommProperties& comm, TreeCallback onCoverClicked,
                                      TreeCallback onMoreClicked)
    : LibraryTileGrid (persistentTree, runtimeTree, std::move (onMoreClicked)), presetLocations (locations),
      commProperties (comm)
{
    // The outline is drawn by the look the button has installed.
    auto swatch = std::make_unique<ValueTreeImageButtonWithColourSwatch> (getPresetCoverLook());
    swatch->onTreeClick = std::move (onCoverClicked);
    coverButton = std::move (swatch);
    addAndMakeVisible (*coverButton);

    setNameFontHeight (20.0f);
    nameLabel.setBorderSize ({});
    addAndMakeVisible (nameLabel);
    nameLabel.setJustificationType (juce::Justification::centredLeft);

    // Comes last because bind uses the cover button and label set up above.
    bind (presetTree);
}

PresetLibraryTile::~PresetLibraryTile()
{
    stopTimer();
    presetEntry.valueTree.removeListener (this);
}

bool PresetLibraryTile::rebindTo (const juce::ValueTree& presetTree)
{
    // ValueTree compares by node, not by content: an equal copy of the preset is still bound anew.
    if (presetTree != presetEntry.valueTree)
        bind (presetTree);
    return true;
}

void PresetLibraryTile::bind (const juce::ValueTree& presetTree)
{
    // Listening stops before the entry is re-pointed and resumes once the new title, cover and
    // label are in place.
    presetEntry.valueTree.removeListener (this);
    // Bound as it stands: a tile needs no sound, so a deferred record stays deferred.
    presetEntry.wrap (presetTree);

    coverButton->tree = presetTree;
    moreButton.tree = presetTree;
    setCoverImages();

    // The label's text refers to the shown preset's name: let go of the
    // last one's before writing this one's, or the write renames the last.
    const auto name = presetTree.getProperty (MediaEntry::nameId).toString();
    setTitle (name);
    nameLabel.getTextValue().referTo (juce::Value());
    nameLabel.setText (name, juce::dontSendNotification);
    // This link works both ways: text edited in the label is written to the preset's name, without
    // undo.
    nameLabel.getTextValue().referTo (presetEntry.valueTree.getPropertyAsValue (MediaEntry::nameId, nullptr));

    presetEntry.valueTree.addListener (this);
    refresh();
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
    // The index may name a file that has since been deleted, so the disk is checked as well. The
    // instrument's mark below rests on a non-empty URL for the current serial number.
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
    // Restarting resets the countdown: changes at 0, 400 and 900 ms lead to one refresh at about
    // 1900 ms.
    startTimer (refreshDelayMs);
}

void PresetLibraryTile::timerCallback()
{
    // JUCE timers repeat, so stopping here makes each start good for a single refresh.
    stopTimer();
    refresh();
}
