/*
 * Assembles the device trees, location index and view controller that preset screens run on, and
 * drives those screens to rest between test steps. A test makes a record with addPreset() and
 * passes the returned tree to placeLocally(), placeOnInstrument() or both, which read part, name
 * and UUID back from it. The record alone puts a preset in the library list; the shared location
 * index says where copies of it lie. After each action on a screen, settle() must run, because
 * animation frames are stepped by hand.
 */
#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "foundation/FileNames.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/Pathfinder.h"
#include "support/DeviceContentTrees.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewController.h"
#include "ui/framework/ViewFactoryOf.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/PresetLibraryTileListActionsDialog.h"
#include "ui/library/PresetLibraryView.h"

/** Test support of the preset screens: a device's trees with a preset
    library, its location index and presets placed on this computer, on the
    instrument or both. */
namespace PresetTestSupport
{
// The device record and the instrument URLs both take the number from here, so an indexed copy
// belongs to the device the trees describe.
inline juce::String serial()
{
    return "SIM0000001";
}

template <typename View>
void registerView (ViewController& controller, const juce::String& name)
{
    controller.registerView (name, viewFactoryOf<View>());
}

/** A controller of the main window's size, its frames stepped by hand, with
    the preset screens and the dialogs they open. */
inline void preparePresetViews (ViewController& controller, const juce::ValueTree& persistent,
                                const juce::ValueTree& runtime)
{
    controller.persistentDeviceTree = persistent;
    controller.runtimeDeviceTree = runtime;
    controller.setSize (975, 665);
    controller.getAnimator().setManualFrameStep (true);
    registerView<PresetLibraryView> (controller, PresetLibraryView::BrenvikViewName);
    registerView<PresetLibraryTileListActionsDialog> (controller, PresetLibraryTileListActionsDialog::BrenvikViewName);
    registerView<DeleteDialog> (controller, DeleteDialog::BrenvikViewName);
    registerView<MessageDialog> (controller, MessageDialog::BrenvikViewName);
    registerView<OkCancelDialogWithContext> (controller, OkCancelDialogWithContext::BrenvikViewName);
    registerView<ProgressDialog> (controller, ProgressDialog::BrenvikViewName);
}

/** Runs animation frames until no transition is left, then posted work. */
inline void settle (ViewController& controller)
{
    // Posted work can start another transition, whose end can post again, so one pass would not be
    // enough.
    for (int round = 0; round < 3; ++round)
    {
        // The limit of 1000 frames ends the loop even when an animation never finishes.
        for (int i = 0; i < 1000 && controller.getAnimator().isAnimating(); ++i)
            controller.getAnimator().stepFrame();
        MessageLoopWait::runPostedMessages (5000);
    }
}

inline juce::StringArray stackNames (const ViewController& controller)
{
    juce::StringArray names;
    for (const auto& view : controller.getViewStack())
        names.add (view->viewProperties.getViewName());
    return names;
}

struct PresetTrees
{
    // The index and the application settings live in the persistent tree, while the library wraps
    // the runtime tree that the device member has already built.
    PresetTrees (bool connected = true) : device (connected)
    {
        locations.wrapOrCreate (persistent);
        app.wrapOrCreate (persistent);
        app.setCommType (SerialCommType);
        library.wrap (device.runtime);
        device.comm.setHardwareSerialNumber (serial(), true);
    }

    /** A preset record of the part in the library. */
    juce::ValueTree addPreset (LumoMode::ModeId part, const juce::String& name, bool readOnly = false,
                               const juce::StringArray& tags = {})
    {
        // The record is filled completely before it joins the list, so a listener on the list
        // never sees a preset without its name or UUID. Each call draws a new UUID, which keeps
        // two presets of the same name apart.
        juce::ValueTree tree (PresetEntry::PresetEntryId);
        MediaEntry entry (tree);
        entry.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
        entry.setValue (name, MediaEntry::nameId, false);
        entry.setValue (readOnly, MediaEntry::readOnlyId, false);
        entry.setTagList (tags);
        tree.setProperty (PresetEntry::modeId, LumoMode::getName (part), nullptr);
        library.getPresetList (part).appendChild (tree, nullptr);
        return tree;
    }

    static juce::Uuid uuidOf (const juce::ValueTree& preset)
    {
        return juce::Uuid (preset.getProperty (MediaEntry::uuidId).toString());
    }

    /** Writes the preset's file into the user's preset folder and indexes it. */
    juce::File placeLocally (const juce::ValueTree& preset, juce::uint16 crc = 1)
    {
        const auto part = LumoMode::getModeId (preset.getProperty (PresetEntry::modeId).toString());
        const auto file = Pathfinder (Pathfinder::userDocuments, "Common")
                              .getPresetPath (part, true)
                              .getChildFile (makeFileNameWithUUID (preset.getProperty (MediaEntry::nameId).toString(),
                                                                   PresetEntry::fileExtension, 255, uuidOf (preset)));
        // The file holds the record as it is now; properties changed later do not reach it.
        file.replaceWithText (preset.toXmlString());
        // The checksum is stored as given, not calculated from the file. With the defaults, a
        // local and an instrument copy both carry 1 and so agree; passing 2 for one of them makes
        // them differ.
        locations.addOrUpdateEntry (uuidOf (preset), juce::URL (file), crc);
        return file;
    }

    /** Indexes a copy on the instrument in the part's folder. */
    juce::String placeOnInstrument (const juce::ValueTree& preset, const juce::String& folder, juce::uint16 crc = 1)
    {
        const auto name = makeFileNameWithUUID (preset.getProperty (MediaEntry::nameId).toString(),
                                                PresetEntry::fileExtension, 255, uuidOf (preset));
        locations.addOrUpdateEntry (uuidOf (preset), juce::URL ("lumo://" + serial() + folder + "/" + name), crc);
        return name;
    }

    // Declared first, so that it is constructed before the other members and destroyed after them.
    TemporaryHome home;
    juce::ValueTree persistent { "PavonaType" };
    DeviceContentTrees::Device device;
    MediaLocations locations { MediaLocations::PresetLocationsId };
    LumoAppProperties app;
    PresetLibrary library;
};
} // namespace PresetTestSupport
