/*
 * Carries out a confirmed deletion across several places: the local file, the instrument's file,
 * the location entry and the library. The constructor takes the item's id and kind from the view's
 * properties and routes the OK button to deleteEntry(). That method reads both file locations
 * before it removes the entry that holds them, and leaves the dialog last. The instrument's part
 * is skipped when it is not connected or its file's address is refused.
 */
#include "ui/library/DeleteDialogContent.h"

#include "content/library/PresetLibrary.h"
#include "content/library/PresetLibraryInterface.h"
#include "content/library/SongEntry.h"
#include "content/library/SongLibrary.h"
#include "foundation/DebugLog.h"
#include "foundation/FileCommsHelpers.h"
#include "foundation/Pathfinder.h"

const juce::Identifier DeleteDialogContent::nameId ("name");

DeleteDialogContent::DeleteDialogContent (const juce::ValueTree& viewPropertiesTree,
                                          const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
                                          VoidFunction okFunction, VoidFunction cancelFunction)
    : BrenvikOkCancelDialogContent (viewPropertiesTree, persistentTree, runtimeTree, std::move (okFunction),
                                    std::move (cancelFunction))
{
    entryUuid = viewProperties.getUuid();
    // A type other than the song entry's, a missing one included, is treated as a preset.
    isSong = viewProperties.valueTree.getProperty (BrenvikViewProperties::referenceTypeId).toString() ==
             SongEntry::SongEntryId.toString();
    directoryCounters.wrap (persistentDeviceTree);

    const auto name = viewProperties.valueTree.getProperty (nameId).toString();
    // The name goes in after translation, so the lookup key stays the same for every item.
    titleLabel.setText (TRANS ("Delete XYZ").replace ("XYZ", name), juce::dontSendNotification);
    messageText.setText (TRANS ("Are you sure you want to delete \"XYZ\"?").replace ("XYZ", name));
    okButton.setButtonText (TRANS ("DELETE"));
    // deleteEntry() calls okCallback itself, so the dialog is left after the deletion steps and
    // not before.
    okButton.onClick = [this] { deleteEntry(); };
}

DeleteDialogContent::~DeleteDialogContent() = default;

// Splits the address after the device prefix into folder and file name. With "Songs/a.x" left
// over, the result is "/Songs" and "a.x"; with just "a.x" the folder is empty and the caller
// supplies one. An empty name means the address was refused.
std::pair<juce::String, juce::String> DeleteDialogContent::getDeviceFolderAndName (const juce::URL& url,
                                                                                   const juce::String& serialNumber)
{
    const auto text = url.toString (false);
    const auto prefix = MediaLocations::getDevicePrefix (serialNumber);
    // An address that does not start with this instrument's prefix is refused, as is an empty
    // serial number.
    if (serialNumber.isEmpty() || ! text.startsWith (prefix))
        return {};
    const auto path = "/" + text.substring (prefix.length());
    const auto folder = path.upToLastOccurrenceOf ("/", false, false);
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    // The index's text names the file: it must not climb out of its folder.
    if (! Pathfinder::isSingleName (name) || name.containsChar ('\\') || ! FileCommsHelpers::isValidName (folder))
        return {};
    return { folder, name };
}

juce::String DeleteDialogContent::getFallbackFolder (bool song, LumoMode::ModeId activePart)
{
    return song ? "/Songs" : PresetLibraryInterface::getPresetFolder (activePart);
}

void DeleteDialogContent::deleteEntry()
{
    MediaLocations locations (isSong ? MediaLocations::SongLocationsId : MediaLocations::PresetLocationsId);
    locations.wrap (persistentDeviceTree);
    const auto serial = commProperties.getHardwareSerialNumber();

    const auto localFile = locations.getLocalFile (entryUuid);
    // deleteFile() also returns true for a file that does not exist, so an already missing one is
    // no error. A failure is logged and the remaining steps still run.
    if (localFile != juce::File() && ! localFile.deleteFile())
        DebugLog ("DeleteDialogContent", "ERROR --- Failed to delete media entry: " + localFile.getFullPathName());

    // Records whether a delete request went out; the directory counter steps below depend on it.
    bool deleteQueued = false;
    const auto deviceUrl = locations.getDeviceUrl (entryUuid, serial);
    if (commProperties.getConnectionStatus() == CommProperties::Connected && deviceUrl.toString (false).isNotEmpty())
    {
        auto [folder, name] = getDeviceFolderAndName (deviceUrl, serial);
        if (name.isNotEmpty())
        {
            // Without a folder in the address, songs go to "/Songs" and presets to the folder of
            // the active part, with 0 standing in for a missing part number.
            if (folder.isEmpty())
                folder = getFallbackFolder (isSong, (LumoMode::ModeId) (int) deviceProperties.valueTree.getProperty (
                                                        LumoDeviceProperties::ActiveModePropertyId, 0));
            deviceProperties.doFileDeleteFile (folder, name);
            deleteQueued = true;
        }
        else
            DebugLog ("DeleteDialogContent",
                      "ERROR --- refusing to delete " + deviceUrl.toString (false).quoted() + " on the instrument");
    }

    // Both locations have been read by now, so the entry can go. The null argument means the
    // removal cannot be undone.
    if (auto entry = locations.getEntry (entryUuid); entry.isValid())
        entry.getParent().removeChild (entry, nullptr);

    if (isSong)
    {
        SongLibrary library;
        library.wrap (runtimeDeviceTree);
        if (library.isBound())
            library.removeSong (entryUuid);
        if (deleteQueued)
        {
            // The skip flag is set before the counter is requested, so it is in place when the
            // answer arrives.
            directoryCounters.setSkipSongDirScan (serial, true);
            deviceProperties.requestSongDirWriteCounter();
        }
    }
    else
    {
        PresetLibrary library;
        library.wrap (runtimeDeviceTree);
        // A null id names no preset, so nothing is removed from the library for it.
        if (library.isBound() && ! entryUuid.isNull())
            library.remove (entryUuid);
        if (deleteQueued)
        {
            directoryCounters.setSkipPresetDirScan (serial, true);
            deviceProperties.requestPresetDirWriteCounter();
        }
    }

    // Comes last because it navigates away, which may destroy this content; no member may be used
    // after it.
    if (okCallback)
        okCallback();
}
