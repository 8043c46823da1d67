#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetLibraryInterface.h"
#include "content/library/SongLibraryInterface.h"
#include "ui/framework/DarkBrenvikDialogContent.h"

#include <memory>

/** Base of the two contents of the metadata sheet (viewer and editor). From
    the sheet's view properties ("referenceType", "Uuid") it finds the preset
    or song and holds the records around it; it answers whether the item is
    local and editable and what its transfer codes are, gives the sheet its
    round close button (Escape presses it) and listens to the item, to the
    kind's location index and to the connection, whose changes the derived
    contents show. For the editor it stands on a deep copy of the item, so
    that edits reach the library only when saved. */
class MetadataContentBase : public DarkBrenvikDialogContent, public juce::ValueTree::Listener
{
public:
    /** The names the two metadata dialogs are registered under. */
    static constexpr const char* viewerDialogName = "27MetadataViewerDialogContent";
    static constexpr const char* editorDialogName = "27MetadataEditorDialogContent";
    static const juce::String viewerViewName; // viewerDialogName
    static const juce::String editorViewName; // editorDialogName

    MetadataContentBase (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                         const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                         bool editCopy);
    ~MetadataContentBase() override;

    void resized() override;

    /** The grid the derived contents lay their button rows out with. */
    static juce::Grid createDefaultGrid();

    /** The item's local file, by the kind's location index, exists as a file. */
    bool isLocal() const;

    /** Local, and neither read-only nor a factory item. */
    bool isEditable() const;

    /** The item's transfer codes now; a factory preset whose two copies
        differ is offered as a plain send. */
    MediaLocations::TransferCodeDirections getTransferCode() const;

    /** Opens the named song dialog ("Share Song", "Edit Tempo", "Edit Key")
        for the item, through the view controller that holds the sheet. */
    void navigateToSongEntryContextDialog (juce::StringRef viewName,
                                           NavigateOutProperty::Id navigateOut = NavigateOutProperty::goBackOnce);

    /** The item's tree (the copy for the editor); invalid when not found. */
    juce::ValueTree getItemTree() const { return mediaEntry->valueTree; }
    bool isSong() const { return mediaEntry->valueTree.hasType (SongEntry::SongEntryId); }

    /** The close glyph: a round disc in the state's colour with a white cross. */
    static std::unique_ptr<juce::Drawable> createCloseGlyph (juce::Colour discColour);

    PresetLibraryInterface presetLibraryInterface;
    SongLibraryInterface songLibraryInterface;
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations songLocations { MediaLocations::SongLocationsId };
    SongLibrary songLibrary;
    PresetLibrary presetLibrary;
    SongEntry songEntry;
    PresetEntry presetEntry { LumoMode::Invalid };
    std::unique_ptr<MediaEntry> mediaEntry;

private:
    const MediaLocations& getKindLocations() const;

    juce::ValueTree listenedLocations, listenedItem, listenedComm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataContentBase)
};
