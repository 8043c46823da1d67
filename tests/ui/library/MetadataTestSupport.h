/*
 * Builds the surroundings in which the metadata sheets are tested: items are put into the device's
 * content, saved as files and entered in a location index with their checksum, and a controller
 * then shows sheets for them. A test adds its items, calls prepare, and then uses open, which
 * returns the sheet's content or null. The location indexes live in the persistent tree, which the
 * controller is given together with the device's runtime tree, so sheets and fixture work on
 * shared data.
 */
#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "foundation/Crc16Step.h"
#include "support/DeviceContentTrees.h"
#include "support/DialogTestSupport.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/framework/MessageDialog.h"
#include "ui/library/ImageSelectorView.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/MetadataEditorDialogContent.h"
#include "ui/library/MetadataViewerDialogContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Test support of the metadata sheets: a home of its own whose shared
    content folder holds the items' files, a connected device's libraries and
    location index, and a view controller with the sheets registered. */
namespace MetadataTestSupport
{
using Viewer = MetadataDialog<MetadataViewerDialogContent>;
using Editor = MetadataDialog<MetadataEditorDialogContent>;

/** The bytes of a file. */
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline juce::uint16 crcOf (const juce::File& file)
{
    // The checksum runs over the raw bytes on disk, so even white space in the saved file counts.
    // A file that cannot be read leaves the block empty, and the checksum is then taken over zero
    // bytes.
    const auto bytes = bytesOf (file);
    return Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

/** The item's cover reference. */
inline juce::String coverOf (const juce::ValueTree& item)
{
    // A missing child gives an invalid tree whose property reads as void, so an item without a
    // cover yields an empty string instead of failing.
    return item.getChildWithName (MediaEntry::visualsId)
        .getChildWithName (MediaEntry::coverArtId)
        .getProperty (MediaEntry::coverImageRefId)
        .toString();
}

/** A picture file of one colour. */
inline void writePicture (const juce::File& file, juce::Colour colour)
{
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        // The inner scope ends the drawing before the image is encoded, since a Graphics may hold
        // work back until it is destroyed.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.darker (0.8f), 64.0f, 64.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillEllipse (16.0f, 16.0f, 32.0f, 32.0f);
    }
    // FileOutputStream appends to a file that exists, so an older picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

struct Fixture
{
    // Gives the device the same serial that storeFile puts into device URLs, then attaches the two
    // location indexes and the library to their trees. This has to be done before an item is
    // added.
    Fixture()
    {
        device.comm.setHardwareSerialNumber (serial, false);
        presetLocations.wrapOrCreate (persistent);
        songLocations.wrapOrCreate (persistent);
        presets.wrap (device.runtime);
    }

    /** Writes the item's file below the shared content folder and records
        it in the kind's index, with an instrument copy of that CRC when
        deviceCrc is not negative. */
    void storeFile (juce::ValueTree item, const juce::File& file, int deviceCrc)
    {
        file.getParentDirectory().createDirectory();
        // The save comes before the index entry because the CRC is taken from the bytes on disk.
        // The url is set on the tree after the save.
        MediaEntry (item).saveToDisk (file);
        item.setProperty (MediaEntry::urlId, juce::URL (file).toString (false), nullptr);
        auto& locations = item.hasType (SongEntry::SongEntryId) ? songLocations : presetLocations;
        const juce::Uuid uuid (item.getProperty (MediaEntry::uuidId).toString());
        locations.addOrUpdateEntry (uuid, juce::URL (file), crcOf (file));
        // Zero is a possible CRC, which is why a negative number stands for no device copy.
        // Passing the file's own CRC records a matching copy, another value a differing one.
        // Values above 65535 would lose their upper bits in the cast.
        if (deviceCrc >= 0)
            locations.addOrUpdateEntry (uuid, juce::URL (MediaLocations::getDevicePrefix (serial) + file.getFileName()),
                                        (juce::uint16) deviceCrc);
    }

    juce::ValueTree addPreset (const juce::String& name, bool readOnly = false, int deviceCrc = -1)
    {
        PresetEntry preset (LumoMode::Bass);
        const juce::Uuid uuid;
        preset.setValue (uuid.toString(), MediaEntry::uuidId, false);
        preset.setValue (name, MediaEntry::nameId, false);
        preset.setValue (juce::String ("Sam"), MediaEntry::artistId, false);
        preset.setValue (readOnly, MediaEntry::readOnlyId, false);
        presets.add (preset, LumoMode::Bass);
        // Goes on with the tree the library returns for this uuid, so that the url set by
        // storeFile lands on the library's item.
        auto tree = presets.getPreset (uuid);
        // The name is also the file name, so two presets of one name would share a file.
        storeFile (tree, common.getChildFile ("Presets/Bass/" + name + ".nuvrapreset"), deviceCrc);
        return tree;
    }

    juce::ValueTree addSong (const juce::String& name, bool readOnly = false)
    {
        SongEntry song;
        song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
        song.setValue (name, MediaEntry::nameId, false);
        song.setValue (juce::String ("Sam"), MediaEntry::artistId, false);
        song.setValue (juce::String ("Night ride."), MediaEntry::descriptionId, false);
        song.setValue (readOnly, MediaEntry::readOnlyId, false);
        song.setValue (92.5f, SongEntry::tempoId, false);
        MediaEntry (song.valueTree).setTagList ({ "demo", "slow" });
        song.valueTree.getOrCreateChildWithName (TuningEntry::TuningId, nullptr)
            .setProperty (TuningEntry::KeyPropertyId, "D", nullptr);
        // Appends the tree itself, not a copy, so the returned tree and the one in the device's
        // list are the same node and a change to either shows in both.
        device.songs.valueTree.appendChild (song.valueTree, nullptr);
        storeFile (song.valueTree, common.getChildFile ("Songs/" + name + ".nuvrasong"), -1);
        return song.valueTree;
    }

    juce::ValueTree viewPropertiesFor (const juce::ValueTree& item, const juce::String& viewName,
                                       NavigateOutProperty::Id navigateOut = NavigateOutProperty::goBackOnce)
    {
        // The request carries the item's type and uuid rather than its tree. The mode is Bass for
        // songs as well.
        BrenvikViewProperties view (viewName, TransitionProperty::noTransition, true);
        view.setValue (item.getType().toString(), BrenvikViewProperties::referenceTypeId, false);
        view.setValue (item.getProperty (MediaEntry::uuidId).toString(), BrenvikViewProperties::uuidId, false);
        view.setValue (juce::String ("Bass"), BrenvikViewProperties::ModeId, false);
        view.setNavigateOut (navigateOut, false);
        return view.valueTree;
    }

    /** The controller with the sheets, the picker over the given folder and
        stand-ins for the dialogs built elsewhere, showing screen "A". */
    void prepare (const juce::File& imagesFolder = {})
    {
        DialogTestSupport::prepare (controller);
        // The trees are set before the navigation below, as the views it creates may read them.
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = device.runtime;
        controller.registerView (Viewer::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<Viewer> (p, a, b); });
        controller.registerView (Editor::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<Editor> (p, a, b); });
        // The folder is captured by value because the factory can run after prepare has returned.
        controller.registerView (ImageSelectorView::BrenvikViewName,
                                 [imagesFolder] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<ImageSelectorView> (p, a, b, imagesFolder); });
        for (auto name : { MessageDialog::BrenvikViewName, juce::String ("Edit Key"), juce::String ("Edit Tempo") })
            controller.registerView (name,
                                     [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                     { return std::make_unique<DialogTestSupport::TestDialog> (p, a, b); });
        // Leaves "Slider" at the bottom of the stack with "A" above it, so closing one sheet shows
        // "A", and closing one view too many would show "Slider".
        controller.navigateHome ("Slider");
        DialogTestSupport::open (controller, "A");
    }

    /** Opens the item's sheet of that kind and gives its content. */
    template <typename Sheet>
    auto* open (const juce::ValueTree& item, NavigateOutProperty::Id navigateOut = NavigateOutProperty::goBackOnce)
    {
        // Settles before looking at the top view. If that is not a sheet of the requested kind,
        // the cast fails and null is returned, so callers check the result first.
        controller.navigateTo (viewPropertiesFor (item, Sheet::BrenvikViewName, navigateOut));
        settle();
        auto* sheet = dynamic_cast<Sheet*> (controller.getTopView());
        return sheet != nullptr ? sheet->getMetadataContent() : nullptr;
    }

    void settle()
    {
        // Settles a second time because the messages run in between can set off further changes in
        // the controller.
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (2000);
        DialogTestSupport::settle (controller);
    }

    // Members are built in this order and destroyed in reverse. The home precedes common, whose
    // initialiser asks for the content folder, and the controller comes last so that it goes
    // before the trees and the library its views work with.
    TemporaryHome home;
    const juce::File common { MetadataEditorDialogContent::getContentFolder() };
    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "LumoPersisted" };
    const juce::String serial { "SN42" };
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations songLocations { MediaLocations::SongLocationsId };
    PresetLibrary presets;
    ViewController controller;
};
} // namespace MetadataTestSupport
