/*
 * Decides from a transfer code what happens when a preset is played, sent or copied, and carries
 * out the copy from the instrument. handlePlayPresetAction() maps the code to one step: a message,
 * a version question, a send, a copy or a plain activation. copyFromDevice() works in stages:
 * clear the old temporary file, read the preset into it, check it, move it into the library, then
 * fetch its samples if it uses them. Callbacks that can run after these functions have returned
 * hold their values by copy and the transfer interface by weak reference.
 */
#include "ui/library/PresetTransferFlow.h"

#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "device/link/CommProperties.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/FileReplacement.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/Pathfinder.h"
#include "foundation/SafeXmlReader.h"
#include "ui/framework/BrenvikViewProperties.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"

namespace
{
using Weak = juce::WeakReference<PresetLibraryInterface>;

juce::Uuid uuidOf (const juce::ValueTree& tree)
{
    return juce::Uuid (tree.getProperty (MediaEntry::uuidId).toString());
}

/** The instrument copy's file name, as the read of the copy road names its temporary file. */
juce::String deviceFileName (const MediaLocations& locations, const juce::ValueTree& preset, const juce::String& serial)
{
    // Only the part after the last slash is kept, and toString (false) leaves out URL parameters,
    // so a URL ending in "/presets/Bell.xml" gives "Bell.xml".
    return locations.getDeviceUrl (uuidOf (preset), serial).toString (false).fromLastOccurrenceOf ("/", false, false);
}

/** The temporary file's tree when the read brought a preset; invalid otherwise. */
juce::ValueTree readPreset (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return {};
    const auto xml = SafeXmlReader::parse (file, MediaEntry::maxFileBytes);
    auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    return tree.hasType (PresetEntry::PresetEntryId) ? tree : juce::ValueTree();
}

/** Whether the preset may take the file: nothing is there, or that very preset. */
bool isFreeFor (const juce::File& file, const juce::Uuid& uuid)
{
    if (! file.exists())
        return true;
    PresetEntry held { juce::ValueTree() };
    // A folder of that name, or a file that cannot be loaded as a preset, counts as taken; only a
    // matching UUID lets an existing file be replaced.
    return file.existsAsFile() && held.loadFromDisk (file).wasOk() && uuidOf (held.valueTree) == uuid;
}

/** The copy's place in the folder: its own name, unless a file there holds
    something else; then the first free name with a number put before the
    "_<uuid>" tail (before the extension when the name carries no UUID), so
    the name still carries the UUID. */
juce::File placeFor (const juce::File& folder, const juce::String& name, const juce::Uuid& uuid)
{
    auto candidate = folder.getChildFile (name);
    const bool carriesUuid = ! getUUIDFromFileName (name).isNull();
    // With ID standing for the UUID, "My_Bell_ID.xml" splits at its last underscore into "My_Bell"
    // and "_ID.xml", so the second name tried is "My_Bell-2_ID.xml". Without a UUID, "Bell.xml"
    // splits at the dot and becomes "Bell-2.xml".
    const auto stem =
        carriesUuid ? name.upToLastOccurrenceOf ("_", false, false) : name.upToLastOccurrenceOf (".", false, false);
    const auto tail = name.substring (stem.length());
    for (int k = 2; ! isFreeFor (candidate, uuid); ++k)
    {
        // Reached once the plain name and the numbers 2 to 9999 are all taken; the empty File
        // tells the caller that there is no place.
        if (k > 9999)
            return {};
        candidate = folder.getChildFile (stem + "-" + juce::String (k) + tail);
    }
    return candidate;
}

/** Puts the read copy in the library; false (the library's file as it was)
    when it could not. */
bool moveIntoPresetFolder (const juce::File& temp, LumoMode::ModeId part, const juce::Uuid& uuid, juce::File& moved)
{
    const auto folder = Pathfinder (Pathfinder::userDocuments, "Common").getPresetPath (part, true);
    // Set before the replace, so it names the target even when that fails: callers must go by the
    // return value.
    moved = placeFor (folder, temp.getFileName(), uuid);
    // The cache folder and the library may lie on two file systems: the
    // library's copy is replaced in one step or not at all.
    const bool replaced = moved != juce::File() && FileReplacement::replace (temp, moved);
    if (! replaced)
        DebugLog ("PresetTransferFlow", "ERROR --- could not move " + temp.getFullPathName() + " to " +
                                            (moved == juce::File() ? folder : moved).getFullPathName());
    temp.deleteFile(); // what a copy between two file systems leaves, or the refused read
    return replaced;
}


/** A message dialog that goes back past the dialog it came from. */
juce::ValueTree makeMessage (const juce::String& header, const juce::String& text)
{
    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
    view.setNavigateOut (NavigateOutProperty::goBackTwice, true);
    MessageDialogProperties message;
    // The message properties are stored inside the view's tree, so the one tree returned carries
    // both.
    message.wrapOrCreate (view.valueTree);
    message.setDialogType (MessageDialogProperties::custom);
    message.setHeaderText (header);
    message.setMessage (text);
    return view.valueTree;
}
} // namespace

juce::ValueTree PresetTransferFlow::makeUsbMessage()
{
    return makeMessage (
        TRANS ("Please connect via USB"),
        TRANS ("Please connect via USB to transfer this content, making sure to disconnect Bluetooth first."));
}

juce::ValueTree PresetTransferFlow::makeCopyFailedMessage (const juce::ValueTree& preset)
{
    return makeMessage (TRANS ("Copy failed"),
                        TRANS ("The preset \"$1\" could not be put in the library; the library keeps its own copy.")
                            .replace ("$1", preset.getProperty (MediaEntry::nameId).toString()));
}

juce::ValueTree PresetTransferFlow::makeVersionQuestion (const CallableRegistry::Entry& keepInstrumentCopy,
                                                         const CallableRegistry::Entry& sendLocal)
{
    BrenvikViewProperties view (OkCancelDialogWithContext::BrenvikViewName, TransitionProperty::easeBottom, true);
    // The two ways out differ. With OK the dialog does not go back by itself, and the function
    // handlePlayPresetAction() gives it calls done for that; cancel goes back past the sheet, as
    // its function calls no done.
    view.setNavigateOut (NavigateOutProperty::dontGoBack, true);
    view.setNavigateOutFromCancel (NavigateOutProperty::goBackTwice, true);
    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);
    context.setTitle (TRANS ("Select Preset Version"));
    context.setDescription (TRANS ("There are two versions. Please select which version to use."));
    // Cancel is no way to abort here: it is the "App" choice and sends the computer's copy, while
    // OK keeps the instrument's.
    context.setCancelButtonText ("App");
    context.setOkButtonText ("Lumo");
    context.setOkFunction (keepInstrumentCopy);
    context.setCancelFunction (sendLocal);
    return view.valueTree;
}

void PresetTransferFlow::copyFromDevice (PresetLibraryInterface& transfers, LumoMode::ModeId part,
                                         const juce::ValueTree& preset, const juce::ValueTree& persistentTree,
                                         const juce::ValueTree& runtimeTree, Callback onStart, Callback onComplete,
                                         Navigate navigate)
{
    // A file left by an earlier read must never pass for this one.
    {
        // The completion judges the read only by whether this file holds a preset, so both places
        // must build the name from the same URL and serial number.
        CommProperties comm;
        comm.wrap (runtimeTree);
        const auto name = deviceFileName (transfers.presetLocations, preset, comm.getHardwareSerialNumber());
        if (Pathfinder::isSingleName (name))
            Pathfinder::getTempPreset (name).deleteFile();
    }

    const Weak weak (&transfers);
    // If the interface is gone, nothing more happens, not even onComplete. The trees are captured
    // by value, but JUCE trees share their data, so what is read from them is the state after the
    // transfer.
    auto copyCompletion = [weak, part, preset, persistentTree, runtimeTree, onComplete, navigate]
    {
        if (weak == nullptr)
            return;
        auto& interface = *weak;
        CommProperties comm;
        comm.wrap (runtimeTree);
        const auto url = interface.presetLocations.getDeviceUrl (uuidOf (preset), comm.getHardwareSerialNumber());
        const auto name = url.toString (false).fromLastOccurrenceOf ("/", false, false);
        // A name that isSingleName() refuses gives an empty File, which is treated as a failed
        // read and is not deleted.
        const auto temp = Pathfinder::isSingleName (name) ? Pathfinder::getTempPreset (name) : juce::File();
        const auto read = temp != juce::File() ? readPreset (temp) : juce::ValueTree();
        if (! read.isValid())
        {
            DebugLog ("MetadataContentBase", "Copying the lumo preset " + url.toString (false) +
                                                 " into the local temp file " + temp.getFullPathName() + " failed!");
            if (temp != juce::File())
                temp.deleteFile();
            if (onComplete)
                onComplete();
            return;
        }

        // A copy that did not reach the library ends here, told as such: the
        // sample step would read the library's old copy.
        const auto failed = [&]
        {
            // onComplete goes first: from the actions sheet it hides the progress dialog, and the
            // message opens after that.
            if (onComplete)
                onComplete();
            navigate (makeCopyFailedMessage (read));
        };

        if (! PresetEntry (read).usesSamples())
        {
            juce::File moved;
            if (! moveIntoPresetFolder (temp, part, uuidOf (read), moved))
                return failed();
            if (onComplete)
                onComplete();
            return;
        }

        LumoAppProperties app;
        app.wrap (persistentTree);
        // Asked before the move: without a wired connection the library's file stays as it was and
        // is not replaced by a preset whose samples cannot follow.
        if (! comm.isWiredConnection (app.getCommType()))
        {
            navigate (makeUsbMessage());
            return;
        }

        juce::File moved;
        if (! moveIntoPresetFolder (temp, part, uuidOf (read), moved))
            return failed();
        const auto movedXml = moved.existsAsFile() ? SafeXmlReader::parse (moved, MediaEntry::maxFileBytes) : nullptr;
        const auto movedTree = movedXml != nullptr ? juce::ValueTree::fromXml (*movedXml) : juce::ValueTree();
        // The samples are fetched for the file as it now stands in the library; if it cannot be
        // read back, an invalid tree is passed. onComplete is handed on and not called here, since
        // the fetch is still to come.
        interface.fetchPresetSamples (movedTree.hasType (PresetEntry::PresetEntryId) ? movedTree : juce::ValueTree(),
                                      {}, onComplete);
    };

    // The true goes with the completion above, which expects the preset in the temporary folder
    // and not yet in the library.
    transfers.fetchPresetFile (part, preset, std::move (onStart), std::move (copyCompletion), true);
}

// done is called only where no transfer is started: on plain play and on keeping the instrument's
// version. Sends and copies are given onComplete instead. The codes are used as passed in and not
// worked out again here.
void PresetTransferFlow::handlePlayPresetAction (
    TransferDirection direction, PresetLibraryInterface& transfers, LumoMode::ModeId part, const juce::Uuid& uuid,
    const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree,
    MediaLocations::TransferCodeDirections codes, std::function<void()> onStart, std::function<void()> onComplete,
    std::function<void (juce::ValueTree)> navigate, std::function<void()> done)
{
    MediaLocations presetLocations (MediaLocations::PresetLocationsId);
    presetLocations.wrap (persistentTree);
    PresetLibrary library;
    library.wrap (runtimeTree);
    const auto presetTree = library.isBound() ? library.getPreset (uuid) : juce::ValueTree();
    CommProperties comm;
    comm.wrap (runtimeTree);
    const auto serial = comm.getHardwareSerialNumber();
    const auto fileName = presetLocations.getFileName (uuid, serial);

    // May run after this call has returned, from the question's cancel button, so it captures
    // copies and a weak reference.
    const Weak weak (&transfers);
    const auto sendStep = [weak, part, presetTree, serial, onStart, onComplete]
    {
        if (weak != nullptr)
            weak->sendPresetFiles (part, presetTree, serial, onStart, onComplete);
    };

    // Can capture by reference because it is called only further down in this function; the two
    // functions it hands to the dialog run later and hold copies.
    const auto askWhichVersion = [&]
    {
        const auto keepInstrumentCopy = [runtimeTree, part, presetTree, fileName, done]
        {
            LumoDeviceProperties device (LumoDeviceProperties::LumoDevicePropertiesId);
            device.wrap (runtimeTree);
            // This entry carries only the name, none of the local entry's other properties,
            // because the version to activate is the instrument's and not the computer's.
            juce::ValueTree byName (PresetEntry::PresetEntryId);
            byName.setProperty (MediaEntry::nameId, presetTree.getProperty (MediaEntry::nameId), nullptr);
            device.activatePreset (part, PresetEntry (byName), fileName);
            if (done)
                done();
        };
        const CallableRegistry::Entry ok (keepInstrumentCopy), cancel (sendStep);
        navigate (PresetTransferFlow::makeVersionQuestion (ok, cancel));
    };

    // One switch serves both directions, so a code leads to the same step whichever button was
    // pressed.
    const auto code = direction == TransferDirection::fromDevice ? codes.fromDevice : codes.toDevice;
    switch (code)
    {
        case MediaLocations::pleaseConnectViaUsb:
            navigate (PresetTransferFlow::makeUsbMessage());
            break;
        case MediaLocations::pleaseSelectVersion:
            askWhichVersion();
            break;
        case MediaLocations::sendToDevice:
        {
            const bool factory = presetTree.getProperty (MediaEntry::factoryId, false);
            const bool localOnly = presetLocations.getLocalFile (uuid).existsAsFile() &&
                                   presetLocations.getDeviceUrl (uuid, serial).toString (true).isEmpty();
            // Sends at once for a factory preset, for one that is only on the computer and when
            // both copies have equal CRCs; two differing copies lead to the question. The CRCs are
            // compared last, only when the first two tests fail.
            if (factory || localOnly || presetLocations.doLocalAndDeviceCrcsMatch (uuid, serial))
                sendStep();
            else
                askWhichVersion();
            break;
        }
        case MediaLocations::copyFromDevice:
            PresetTransferFlow::copyFromDevice (transfers, part, presetTree, persistentTree, runtimeTree, onStart,
                                                onComplete, navigate);
            break;
        case MediaLocations::play:
        {
            LumoDeviceProperties device (LumoDeviceProperties::LumoDevicePropertiesId);
            device.wrap (runtimeTree);
            // No file is sent on this road: the whole entry and the file name go to the device
            // properties, and done follows at once.
            device.activatePreset (part, PresetEntry (presetTree), fileName);
            if (done)
                done();
            break;
        }
        // These codes end quietly: no view opens and none of the callbacks runs.
        case MediaLocations::pleaseConnect:
        case MediaLocations::filesMissing:
        default:
            break;
    }
}
