#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetLibrary.h"
#include "content/library/PresetList.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/library/LibraryTileListGrid.h"

#include <memory>

/** The grid of one part's presets. It follows the part's list in the
    library (a preset added gets a tile at the end when it passes the filter,
    a removed one loses its tile) and marks as selected the tiles named like
    the instrument's current preset of the part. It listens to the preset
    location index once for all its tiles, which read it through the list.
    Built before it has a place, it builds its tiles once it is given one. */
class PresetLibraryTileList : public LibraryTileListGrid, private juce::ValueTree::Listener
{
public:
    PresetLibraryTileList (LumoMode::ModeId part, const juce::ValueTree& persistentDeviceTree,
                           const juce::ValueTree& runtimeDeviceTree, TreeCallback openEntryCallback,
                           TreeCallback entryActionsCallback);
    ~PresetLibraryTileList() override;

    void setFilter (const juce::String& newFilter) override;
    void visibilityChanged() override;

    void createNewTile() override {}
    void updateTileLayout() override;
    KeyedMatch getKeyedMatch() const override { return KeyedMatch::tagsAndNames; }
    void forEachEntry (const EntryFunction& function) override;
    bool entryMatchesSearch (const juce::ValueTree& entry, const juce::String& word) override;
    bool entryMatchesFilter (const juce::ValueTree& entry, const juce::String& token) override;
    std::unique_ptr<LibraryTileBase> createLibraryEntryComponent (const juce::ValueTree& entry,
                                                                  const juce::ValueTree& persistentDeviceTree,
                                                                  const juce::ValueTree& runtimeDeviceTree) override;

    /** The name of the instrument's current preset of this part, from the
        edit buffer; empty when it holds none. */
    juce::String getCurrentPresetName() const;

    /** Selects exactly the tiles whose preset has that name. */
    void setSelectedLibraryTile (const juce::String& name);

    LumoMode::ModeId getMode() const { return mode; }

    /** The part's list in the library; unbound when the library has none. */
    PresetList& getPresetList() { return *presetList; }

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    PresetLibrary presetLibrary;
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };

protected:
    void tileBuilt (LibraryTileBase& tile) override;

private:
    void listenToLocations();
    bool isOfLocations (const juce::ValueTree& tree) const;
    void locationsChanged();
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    std::unique_ptr<PresetList> presetList;
    juce::ValueTree listenedLocations; // the index, or the device's tree until the index is in it
    static constexpr juce::uint32 locationsNoticeSpacingMs = 20;
    juce::uint32 lastLocationsNoticeMs = juce::Time::getMillisecondCounter() - locationsNoticeSpacingMs;
    LumoMode::ModeId mode;
    juce::String selectedName;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryTileList)
};
