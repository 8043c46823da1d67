#pragma once

#include "content/library/PresetLibrary.h"
#include "content/library/PresetLibraryInterface.h"
#include "content/library/PresetList.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/library/LibraryTileListActionsDialogContent.h"
#include "ui/library/PresetTransferFlow.h"

#include <memory>

/** The actions of one preset: "View details", "Play" or "Send to Lumo" as
    its transfer codes say, "Copy from Lumo" while the instrument holds a
    copy the computer lacks or that differs, and "Delete". The codes and the
    labels are fixed when the sheet opens; a connection change only enables
    or disables, and a part change on the instrument closes the sheet. */
class PresetLibraryTileListActionsDialogContent : public LibraryTileListActionsDialogContent
{
public:
    PresetLibraryTileListActionsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                               const juce::ValueTree& persistentDeviceTree,
                                               const juce::ValueTree& runtimeDeviceTree);
    ~PresetLibraryTileListActionsDialogContent() override;

    int getNumButtons() const override;
    juce::Array<juce::Component*> getButtons() override;
    void goToMetaData() override;

    /** Enables delete and play from where the preset is and the connection;
        the preset's transfer codes now. */
    MediaLocations::TransferCodeDirections updateUI();

    MediaLocations::TransferCodeDirections getCodes() const { return codes; }

    LumoMode::ModeId mode;
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    PresetLibraryInterface presetLibraryInterface;
    PresetLibrary presetLibrary;
    std::unique_ptr<PresetList> presetList;
    PresetEntry presetEntry { juce::ValueTree() };

private:
    /** Opens a view from this sheet, or from its controller once it is gone. */
    PresetTransferFlow::Navigate navigator();
    void runFlow (TransferDirection direction);
    void copyAction();
    void deleteAction();

    MediaLocations::TransferCodeDirections codes;
    juce::ValueTree listenedComm, listenedDevice;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryTileListActionsDialogContent)
};
