#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetEntry.h"
#include "device/link/CommProperties.h"
#include "ui/library/LibraryTileGrid.h"
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

/** The grid tile of one preset: its cover with a swatch in the part's
    colour and the marks of a copy on this computer and on the connected
    instrument, and its name below. The name follows the preset's "name";
    the marks are re-read one second after the last change of the preset or
    of the preset location index (its list tells the tile of the latter:
    noteLocationsChanged), so a listing that writes many locations costs one
    refresh per tile. The tile reads the index and the instrument's serial
    number through its list's records, and can be bound to another preset. */
class PresetLibraryTile : public LibraryTileGrid, public juce::ValueTree::Listener, public juce::Timer
{
public:
    static constexpr int refreshDelayMs = 1000;

    PresetLibraryTile (const juce::ValueTree& presetTree, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree, const MediaLocations& presetLocations,
                       const CommProperties& commProperties, TreeCallback onCoverClicked, TreeCallback onMoreClicked);
    ~PresetLibraryTile() override;

    juce::ValueTree getLibraryEntryVT() override { return presetEntry.valueTree; }

    /** Shows that preset instead. */
    bool rebindTo (const juce::ValueTree& presetTree) override;

    /** Re-reads the swatch colour and where the preset is stored. */
    void refresh();

    /** The location index changed: the marks are re-read a second after the
        last such change. */
    void noteLocationsChanged() { startTimer (refreshDelayMs); }

    /** How often refresh has run. */
    int getNumRefreshes() const { return numRefreshes; }

    ValueTreeImageButtonWithColourSwatch* getSwatchButton() const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { startTimer (refreshDelayMs); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { startTimer (refreshDelayMs); }
    void timerCallback() override;

    const MediaLocations& presetLocations;
    const CommProperties& commProperties;
    PresetEntry presetEntry { juce::ValueTree() };

private:
    void bind (const juce::ValueTree& presetTree);
    void setCoverImages();

    int numRefreshes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryTile)
};
