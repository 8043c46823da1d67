/*
 * Fills the actions sheet of one preset and starts what its buttons ask for. The constructor finds
 * the preset, takes its transfer codes once and sets up the buttons from them; later connection
 * changes call updateUI() again but drop the codes it returns. Play goes through runFlow() to
 * PresetTransferFlow with the stored codes, copy takes that road or fetches the file directly, and
 * delete opens another dialog. Callbacks that may run later hold weak pointers to the sheet or its
 * controller, since either can be gone by then.
 */
#include "ui/library/PresetLibraryTileListActionsDialogContent.h"

#include "ui/framework/ProgressDialog.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/LibraryGlyphs.h"
#include "ui/library/MetadataContentBase.h"

PresetLibraryTileListActionsDialogContent::PresetLibraryTileListActionsDialogContent (
    VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
    const juce::ValueTree& runtimeTree)
    : LibraryTileListActionsDialogContent (std::move (closeFunction), viewPropertiesTree, persistentTree, runtimeTree),
      mode (LumoMode::getModeId (viewProperties.valueTree.getProperty (BrenvikViewProperties::ModeId).toString()))
{
    presetLocations.wrap (persistentDeviceTree);
    presetLibraryInterface.init (persistentDeviceTree, runtimeDeviceTree);
    presetLibrary.wrap (runtimeDeviceTree);
    auto listTree = presetLibrary.isBound() ? presetLibrary.getPresetList (mode) : juce::ValueTree();
    // A list tree of another type is replaced by an invalid one, so presetList exists but is
    // unbound; the lookup is then skipped and presetEntry keeps its empty tree, whose properties
    // read as their defaults.
    presetList =
        std::make_unique<PresetList> (listTree.hasType (PresetList::PresetListId) ? listTree : juce::ValueTree());
    if (presetList->isBound())
        if (auto found = presetList->findPreset (getEntryUuid()); found.isValid())
            presetEntry.wrap (found);

    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus)
    { poster.runOrPost ([this] { updateUI(); }); };
    // JUCE keeps listeners on the ValueTree object and not on the data it shares, so these member
    // copies hold the registrations and the destructor must remove them from the same copies.
    listenedComm = commProperties.valueTree;
    listenedComm.addListener (&commProperties);
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId) { poster.runOrPost ([this] { closeOnce(); }); };
    listenedDevice = deviceProperties.valueTree;
    listenedDevice.addListener (&deviceProperties);

    updateLocations (juce::Uuid (presetEntry.valueTree.getProperty (MediaEntry::uuidId).toString()), presetLocations);
    codes = updateUI();
    // The label follows the codes as they are; only the action takes the factory rule below.
    const bool labelSend = codes.toDevice == MediaLocations::sendToDevice;
    if (isLocal && (bool) presetEntry.valueTree.getProperty (MediaEntry::factoryId, false) &&
        codes.toDevice == MediaLocations::pleaseSelectVersion)
    {
        // The factory copy always wins: it is sent without asking.
        deviceCopyDiffers = false;
        // The code was pleaseSelectVersion, so labelSend is false and the button reads "Play";
        // pressing it still sends, as handlePlayPresetAction() skips the version question for a
        // factory preset. Clearing deviceCopyDiffers has to come before the copy button is set up,
        // which it hides.
        codes = { MediaLocations::sendToDevice, MediaLocations::play };
    }

    UiHelpers::setupButtonBase (*this, playButton, labelSend ? TRANS ("Send to Lumo") : TRANS ("Play"),
                                [this] { runFlow (TransferDirection::toDevice); });
    playButton.setImages (&LibraryGlyphs::get ("Glyphs/PlaybackPlay"));
    playButton.setEdgeIndent (3);
    playButton.drawBottomLine = true;

    UiHelpers::setupButtonBase (*this, copyFromLumoButton, TRANS ("Copy from Lumo"), [this] { copyAction(); });
    copyFromLumoButton.setImages (&LibraryGlyphs::get ("Glyphs/Copy"));
    copyFromLumoButton.setEdgeIndent (3);
    copyFromLumoButton.drawBottomLine = true;
    copyFromLumoButton.setVisible (deviceCopyDiffers);

    UiHelpers::setupButtonBase (*this, deleteButton, TRANS ("Delete"), [this] { deleteAction(); });
    deleteButton.setImages (&LibraryGlyphs::get ("Glyphs/Delete"));
    deleteButton.setEdgeIndent (4);
    deleteButton.textColour = juce::Colour (0xffff2d55);

    duplicateButton.setVisible (false);
}

PresetLibraryTileListActionsDialogContent::~PresetLibraryTileListActionsDialogContent()
{
    // The property objects are inherited and outlive this class's poster, which their callbacks
    // use, so the callbacks are cut off here.
    listenedComm.removeListener (&commProperties);
    listenedDevice.removeListener (&deviceProperties);
    commProperties.onConnectedStatus = nullptr;
    deviceProperties.onActiveMode = nullptr;
}

MediaLocations::TransferCodeDirections PresetLibraryTileListActionsDialogContent::updateUI()
{
    const auto& tree = presetEntry.valueTree;
    // A flag the entry lacks counts as false: a local preset with neither flag can be deleted, one
    // that is not local cannot.
    deleteButton.setEnabled (isLocal && ! (bool) tree.getProperty (MediaEntry::readOnlyId, false) &&
                             ! (bool) tree.getProperty (MediaEntry::factoryId, false));
    playButton.setEnabled (commProperties.getConnectionStatus() == CommProperties::Connected);
    return presetLocations.getTransferCode (runtimeDeviceTree, appProperties.getCommType(), tree);
}

int PresetLibraryTileListActionsDialogContent::getNumButtons() const
{
    // Has to agree with getButtons(): details, play and delete make 3, the copy button makes 4.
    return deviceCopyDiffers ? 4 : 3;
}

juce::Array<juce::Component*> PresetLibraryTileListActionsDialogContent::getButtons()
{
    juce::Array<juce::Component*> buttons { &detailsButton, &playButton };
    if (deviceCopyDiffers)
        buttons.add (&copyFromLumoButton);
    buttons.add (&deleteButton);
    return buttons;
}

void PresetLibraryTileListActionsDialogContent::goToMetaData()
{
    BrenvikViewProperties properties (MetadataContentBase::viewerViewName, TransitionProperty::easeBottom, true);
    properties.setNavigateOut (NavigateOutProperty::goBackTwice, true);
    // The instrument's active part goes first; the sheet's own mode stands in only when that
    // property is unset.
    properties.setMode ((LumoMode::ModeId) (int) deviceProperties.valueTree.getProperty (
                            LumoDeviceProperties::ActiveModePropertyId, (int) mode),
                        true);
    properties.setValue (juce::Uuid (presetEntry.valueTree.getProperty (MediaEntry::uuidId).toString()).toString(),
                         BrenvikViewProperties::uuidId, true);
    properties.valueTree.setProperty (BrenvikViewProperties::referenceTypeId, PresetEntry::PresetEntryId.toString(),
                                      nullptr);
    navigateTo (properties);
}

namespace
{
using ControllerPointer = juce::Component::SafePointer<ViewController>;

// The progress dialog closes with "goBackTwice", taking this sheet with it.
// The sheet's transfers, which run these, go with the sheet. The handle is
// touched on the message thread only.
using SharedHandle = std::shared_ptr<ViewController::ProgressHandle>;

// Shares one handle with hideProgress(), 0 until the dialog is shown. The poster is held by
// reference, so the returned function must not outlive the sheet's poster.
std::function<void()> showProgress (MessageThreadPoster& poster, ControllerPointer controller, SharedHandle handle)
{
    return [&poster, controller, handle]
    {
        poster.runOrPost (
            [controller, handle]
            {
                if (controller != nullptr)
                    *handle = controller->showProgressDialog (ProgressDialog::BrenvikViewName,
                                                              NavigateOutProperty::goBackTwice);
            });
    };
}

std::function<void()> hideProgress (MessageThreadPoster& poster, ControllerPointer controller, SharedHandle handle)
{
    return [&poster, controller, handle]
    {
        poster.runOrPost (
            [controller, handle]
            {
                // Taking the handle and leaving 0 makes a second hide pass 0 and not a handle
                // already used.
                if (controller != nullptr)
                    controller->hideProgressDialog (std::exchange (*handle, 0));
            });
    };
}
} // namespace

PresetTransferFlow::Navigate PresetLibraryTileListActionsDialogContent::navigator()
{
    // Looked up now, while the sheet still has its parents; once the sheet is deleted, only this
    // pointer can lead to a view.
    ControllerPointer controller (findParentComponentOfClass<ViewController>());
    juce::Component::SafePointer<PresetLibraryTileListActionsDialogContent> self (this);
    return [self, controller] (juce::ValueTree properties)
    {
        if (self != nullptr)
            self->navigateTo (BrenvikViewProperties (properties));
        else if (controller != nullptr)
            controller->navigateTo (properties);
    };
}

void PresetLibraryTileListActionsDialogContent::runFlow (TransferDirection direction)
{
    ControllerPointer controller (findParentComponentOfClass<ViewController>());
    juce::Component::SafePointer<PresetLibraryTileListActionsDialogContent> self (this);
    const auto progress = std::make_shared<ViewController::ProgressHandle> (0);
    // The hide callback belongs to transfers. The last callback runs only where the flow ends
    // without one, on plain play or on keeping the instrument's version, and closes the sheet.
    PresetTransferFlow::handlePlayPresetAction (
        direction, presetLibraryInterface, mode, getEntryUuid(), persistentDeviceTree, runtimeDeviceTree, codes,
        showProgress (poster, controller, progress), hideProgress (poster, controller, progress), navigator(),
        [self]
        {
            if (self != nullptr)
                self->closeOnce();
        });
}

void PresetLibraryTileListActionsDialogContent::copyAction()
{
    // In handlePlayPresetAction() the code sendToDevice leads to sending the computer's copy,
    // whichever direction was asked. This button means the opposite, so that code is handled below
    // by a direct fetch.
    if (codes.fromDevice != MediaLocations::sendToDevice)
    {
        runFlow (TransferDirection::fromDevice);
        return;
    }
    // The instrument's copy replaces the computer's without asking; a copy
    // that does not reach the library is told as the copy road tells it.
    ControllerPointer controller (findParentComponentOfClass<ViewController>());
    const auto progress = std::make_shared<ViewController::ProgressHandle> (0);
    const auto hide = hideProgress (poster, controller, progress);
    const juce::WeakReference<PresetLibraryInterface> transfers (&presetLibraryInterface);
    // The false at the end parts this from PresetTransferFlow::copyFromDevice(), which passes true
    // and moves a temporary file into the library itself. Here nothing is moved afterwards, and
    // lastOperationFailed() tells the outcome once the progress is hidden.
    presetLibraryInterface.fetchPresetFile (
        mode, presetEntry.valueTree, showProgress (poster, controller, progress),
        [hide, transfers, navigate = navigator(), preset = presetEntry.valueTree]
        {
            hide();
            if (transfers != nullptr && transfers->lastOperationFailed())
                navigate (PresetTransferFlow::makeCopyFailedMessage (preset));
        },
        false);
}

void PresetLibraryTileListActionsDialogContent::deleteAction()
{
    navigateTo (BrenvikViewProperties (DeleteDialog::createKVP (presetEntry)));
}
