/*
 * Tests how a metadata sheet finds its item from a description that holds only a kind and a uuid,
 * and what it then reports: whether the item is local, whether it can be edited and which transfer
 * codes apply. The fixture builds a library, an index of locations and real files in a temporary
 * folder, all under the same uuids, since the answers combine the three. Some tests construct the
 * content directly; others go through a view controller to cover the dialog around it. Two kinds
 * of comparison matter throughout: == on trees asks for the same node, isEquivalentTo for equal
 * contents.
 */
#include "ui/library/MetadataContentBase.h"
#include "support/DialogTestSupport.h"
#include "support/LibraryTestSupport.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/SongEntryContext.h"

#include <gtest/gtest.h>

/** A metadata content that shows nothing, with a dialog name of its own so
    that its dialog's view name can be checked. */
class MetadataNameTestContent : public MetadataContentBase
{
public:
    // The dialog template takes its registered view name from this constant, so the content type
    // alone decides under which name its dialog is found.
    static constexpr const char* dialogViewName = "23MetadataNameTestContent";

    // Passes false for the edit copy, so this content stands on the library's own tree.
    MetadataNameTestContent (VoidFunction close, const juce::ValueTree& p, const juce::ValueTree& a,
                             const juce::ValueTree& b)
        : MetadataContentBase (std::move (close), p, a, b, false)
    {
    }
};

namespace
{
/** A song dialog that keeps a copy of the song it was opened about. */
class SongCopyDialog : public DialogTestSupport::TestDialog
{
public:
    // The song is read from the view description during construction and copied, so later changes
    // to the original don't reach the copy and the test can compare what the dialog was given.
    SongCopyDialog (const juce::ValueTree& p, const juce::ValueTree& a, const juce::ValueTree& b)
        : TestDialog (p, a, b), song (SongEntryContext::getSongTree (p).createCopy())
    {
    }
    const juce::ValueTree song;
};

// The library, location indexes and files that the tests share. The indexes live in the persistent
// tree and the presets in the device's runtime tree, the two trees that each content receives.
struct LibraryFixture
{
    LibraryFixture()
    {
        // The same serial number goes into the prefix of the instrument URLs in record, which ties
        // those entries to this device.
        device.comm.setHardwareSerialNumber (serial, false);
        presetLocations.wrapOrCreate (persistent);
        songLocations.wrapOrCreate (persistent);
        presets.wrap (device.runtime);
        folder.createDirectory();
    }

    // Removes every file a test has written, also after a failed assertion, since an ASSERT
    // returns from the test and the fixture is then destroyed.
    ~LibraryFixture() { folder.deleteRecursively(); }

    /** A preset of the Bass part with a local file and, when given, an
        instrument copy of that CRC (the local one has CRC 1). */
    juce::ValueTree addPreset (const juce::String& name, bool factory, bool readOnly, int deviceCrc)
    {
        PresetEntry preset (LumoMode::Bass);
        const juce::Uuid uuid;
        preset.setValue (uuid.toString(), MediaEntry::uuidId, false);
        preset.setValue (name, MediaEntry::nameId, false);
        preset.setValue (factory, MediaEntry::factoryId, false);
        preset.setValue (readOnly, MediaEntry::readOnlyId, false);
        presets.add (preset, LumoMode::Bass);
        record (presetLocations, uuid, name + ".nuvrapreset", deviceCrc);
        // Read back by uuid, so that callers hold the tree the library itself keeps and can
        // compare nodes with it.
        return presets.getPreset (uuid);
    }

    // Writes a small file and gives it CRC 1 in the index, whatever its bytes are. A deviceCrc of
    // 0 or more adds a second location under the same uuid: 2 makes the copies differ, 1 would
    // make them equal, and -1 means there is no instrument copy.
    void record (MediaLocations& locations, const juce::Uuid& uuid, const juce::String& fileName, int deviceCrc)
    {
        const auto file = folder.getChildFile (fileName);
        file.replaceWithText ("item");
        locations.addOrUpdateEntry (uuid, juce::URL (file), 1);
        if (deviceCrc >= 0)
            locations.addOrUpdateEntry (uuid, juce::URL (MediaLocations::getDevicePrefix (serial) + fileName),
                                        (juce::uint16) deviceCrc);
    }

    // Hands over only the type name and the uuid, never the tree, so the content has to look the
    // item up itself.
    juce::ValueTree viewPropertiesFor (const juce::ValueTree& item)
    {
        BrenvikViewProperties view (MetadataContentBase::viewerViewName, TransitionProperty::easeLeft, false);
        view.setValue (item.getType().toString(), BrenvikViewProperties::referenceTypeId, false);
        view.setValue (item.getProperty (MediaEntry::uuidId).toString(), BrenvikViewProperties::uuidId, false);
        return view.valueTree;
    }

    // Builds the content without a dialog or controller. The close function is null, so callers
    // must not close what they get.
    std::unique_ptr<MetadataContentBase> open (const juce::ValueTree& item, bool editCopy = false)
    {
        return std::make_unique<MetadataContentBase> (nullptr, viewPropertiesFor (item), persistent, device.runtime,
                                                      editCopy);
    }

    /** A controller on the fixture's trees that opens the test content's sheet. */
    void prepare (ViewController& controller)
    {
        // The general preparation comes first and the fixture's own trees then replace whatever it
        // set, before any view is opened on them.
        DialogTestSupport::prepare (controller);
        controller.persistentDeviceTree = persistent;
        controller.runtimeDeviceTree = device.runtime;
        // Registered under the dialog's own name; the controller builds the dialog through this
        // function when a description with that name is navigated to.
        controller.registerView (MetadataDialog<MetadataNameTestContent>::BrenvikViewName,
                                 [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                                 { return std::make_unique<MetadataDialog<MetadataNameTestContent>> (p, a, b); });
    }

    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "LumoPersisted" };
    const juce::String serial { "SN42" };
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations songLocations { MediaLocations::SongLocationsId };
    PresetLibrary presets;
    // Only a unique name at this point. The constructor body makes it a directory, which must
    // happen before record writes into it.
    const juce::File folder { juce::File::createTempFile ("metadata") };
};
} // namespace

// Covers the ways in which origin, read-only state and differing CRCs combine, with one library
// for all cases.
TEST (MetadataContentBase, FindsItsItemAndKnowsWhetherItIsLocalEditableAndWhatItsCodesAre)
{
    LibraryFixture f;
    // Local CRC 1 against instrument CRC 2, so this preset and the factory one differ from their
    // copies in the same way.
    const auto userPreset = f.addPreset ("Deep", false, false, 2);
    const auto factoryPreset = f.addPreset ("Factory", true, true, 2);
    const auto readOnlyPreset = f.addPreset ("Template", false, true, -1);

    // A song whose two copies differ takes its codes from its Bass preset, whose copies differ too.
    SongEntry song;
    const juce::Uuid songUuid;
    song.setValue (songUuid.toString(), MediaEntry::uuidId, false);
    song.setValue (true, MediaEntry::factoryId, false);
    // The reference names the preset as name, underscore, uuid, while the file on disk is plain
    // "Deep.nuvrapreset".
    auto ref = song.getMode (LumoMode::Bass).getOrCreateChildWithName (SongEntry::PresetRefId, nullptr);
    ref.setProperty (SongEntry::fileNameId,
                     "Deep_" + userPreset.getProperty (MediaEntry::uuidId).toString() + ".nuvrapreset", nullptr);
    f.device.songs.valueTree.appendChild (song.valueTree, nullptr);
    // CRC 1 against 5, so the song's own copies differ as well and can't be what sets it apart
    // from the factory preset.
    f.record (f.songLocations, songUuid, "Song.nuvrasong", 5);

    struct Case
    {
        const char* what;
        juce::ValueTree item;
        bool local, editable;
        int toDevice, fromDevice; // -1: not checked
    };
    // Differing copies of a user preset ask which version to keep, while the same difference in a
    // factory preset is a plain send. The song is a factory item too, yet it asks, because the
    // code of its user preset counts. Factory and read-only items are both local but not editable.
    const Case cases[] = {
        { "user preset, copies differ", userPreset, true, true, MediaLocations::pleaseSelectVersion, -1 },
        { "factory preset, copies differ: a plain send", factoryPreset, true, false, MediaLocations::sendToDevice,
          MediaLocations::play },
        { "read-only preset", readOnlyPreset, true, false, MediaLocations::sendToDevice, -1 },
        { "factory song keeps its preset's code", song.valueTree, true, false, MediaLocations::pleaseSelectVersion,
          -1 },
    };
    for (const auto& c : cases)
    {
        const auto content = f.open (c.item);
        // The same node, not merely an equal one: the lookup ends at the library's tree.
        EXPECT_EQ (content->getItemTree(), c.item) << c.what;
        EXPECT_EQ (content->isLocal(), c.local) << c.what;
        EXPECT_EQ (content->isEditable(), c.editable) << c.what;
        const auto codes = content->getTransferCode();
        EXPECT_EQ ((int) codes.toDevice, c.toDevice) << c.what;
        if (c.fromDevice >= 0)
        {
            EXPECT_EQ ((int) codes.fromDevice, c.fromDevice) << c.what;
        }
    }

    // The local path naming a folder is no local copy.
    f.presetLocations.removeLocation (juce::Uuid (userPreset.getProperty (MediaEntry::uuidId).toString()),
                                      juce::URL (f.folder.getChildFile ("Deep.nuvrapreset")));
    // The folder exists and the index still has an entry with CRC 1 for it, so the answer can only
    // come from checking that the path is a file.
    f.presetLocations.addOrUpdateEntry (juce::Uuid (userPreset.getProperty (MediaEntry::uuidId).toString()),
                                        juce::URL (f.folder), 1);
    EXPECT_FALSE (f.open (userPreset)->isLocal());
}

TEST (MetadataContentBase, AnItemThatIsNotFoundLeavesTheRecordsUnbound)
{
    LibraryFixture f;
    // A known kind with a uuid that the library doesn't hold, followed by a kind that is neither
    // preset nor song. Both have to end in the same unbound state.
    const auto missing = LibraryTestSupport::makeEntry (PresetEntry::PresetEntryId, "Gone");
    auto strangeKind = LibraryTestSupport::makeEntry ("Sample", "Other");

    // Tried with and without an edit copy, as there is nothing to copy when the lookup fails.
    for (const auto& item : { missing, strangeKind })
        for (bool editCopy : { false, true })
        {
            const auto content = f.open (item, editCopy);
            EXPECT_FALSE (content->getItemTree().isValid());
            EXPECT_FALSE (content->isLocal());
            EXPECT_FALSE (content->isEditable());
            // A tree without a parent is the record's own, so writing to it can't reach the
            // library.
            EXPECT_FALSE (content->songEntry.valueTree.getParent().isValid());
            EXPECT_EQ (content->presetEntry.getMode(), LumoMode::Invalid);
        }
}

TEST (MetadataContentBase, AnEditCopyLeavesTheLibraryTreeUnchanged)
{
    LibraryFixture f;
    const auto preset = f.addPreset ("Deep", false, false, -1);
    const auto before = preset.createCopy();

    // Listeners on a tree also hear changes below it, so one listener on the library's root counts
    // a write to any preset. It would notice even a value that was written and then put back,
    // which comparing before and after would miss.
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } recorder;
    f.presets.valueTree.addListener (&recorder);

    {
        // The inner scope ends the editor before the checks, so anything it wrote while being
        // destroyed would be counted too.
        const auto editor = f.open (preset, true);
        // A different node with equal contents, and the next lines show that the preset record
        // writes to that same copy.
        EXPECT_NE (editor->getItemTree(), preset);
        EXPECT_TRUE (editor->getItemTree().isEquivalentTo (preset));
        EXPECT_EQ (editor->presetEntry.valueTree, editor->getItemTree());

        editor->mediaEntry->setValue (juce::String ("Renamed"), MediaEntry::nameId, true);
        editor->mediaEntry->setTagList ({ "new" });
        EXPECT_EQ (editor->getItemTree().getProperty (MediaEntry::nameId).toString(), "Renamed");
        EXPECT_TRUE (editor->isEditable());
    }
    EXPECT_TRUE (preset.isEquivalentTo (before));
    EXPECT_EQ (recorder.changes, 0);
    // The recorder is destroyed before the fixture, so it must leave the listener list first.
    f.presets.valueTree.removeListener (&recorder);

    // The viewer stands on the library's own tree.
    EXPECT_EQ (f.open (preset, false)->getItemTree(), preset);
}

TEST (MetadataContentBase, TheDialogIsRegisteredUnderItsContentsDialogNameAndHoldsItsContent)
{
    EXPECT_EQ (MetadataDialog<MetadataNameTestContent>::BrenvikViewName, "23MetadataNameTestContent");

    LibraryFixture f;
    const auto preset = f.addPreset ("Deep", false, false, -1);
    ViewController controller;
    f.prepare (controller);
    controller.navigateHome ("Slider");

    auto view = f.viewPropertiesFor (preset);
    view.setProperty (BrenvikViewProperties::ViewNamePropertyId,
                      MetadataDialog<MetadataNameTestContent>::BrenvikViewName, nullptr);
    view.setProperty (BrenvikViewProperties::TransitionPropertyId, "noTransition", nullptr);
    controller.navigateTo (view);
    // The top view is asked for only after navigation has run to its end.
    DialogTestSupport::settle (controller);

    auto* dialog = dynamic_cast<MetadataDialog<MetadataNameTestContent>*> (controller.getTopView());
    // Stops here when another view is on top, as the next line uses the pointer.
    ASSERT_NE (dialog, nullptr);
    auto* content = dialog->getMetadataContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getItemTree(), preset);
    EXPECT_TRUE (content->getCloseButton().isRegisteredForShortcut (juce::KeyPress (27)));
    content->setBounds (0, 0, 975, 665);
    EXPECT_EQ (content->getCloseButton().getBounds(), juce::Rectangle<int> (13, 13, 72, 72));
}

TEST (MetadataContentBase, OpensASongDialogAboutItsSongThatGoesBackToTheSheet)
{
    LibraryFixture f;
    SongEntry song;
    song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
    song.setValue (juce::String ("Late Train"), MediaEntry::nameId, false);
    f.device.songs.valueTree.appendChild (song.valueTree, nullptr);

    ViewController controller;
    f.prepare (controller);
    // Stands in for the real key dialog, so the test can look at what the sheet hands over.
    controller.registerView ("Edit Key",
                             [] (auto& p, auto& a, auto& b) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<SongCopyDialog> (p, a, b); });
    controller.navigateHome ("Slider");

    auto view = f.viewPropertiesFor (song.valueTree);
    view.setProperty (BrenvikViewProperties::ViewNamePropertyId,
                      MetadataDialog<MetadataNameTestContent>::BrenvikViewName, nullptr);
    controller.navigateTo (view);
    DialogTestSupport::settle (controller);
    // Kept to show at the end that the sheet stayed alive under the dialog.
    auto* sheet = controller.getTopView();
    auto* content = dynamic_cast<MetadataDialog<MetadataNameTestContent>*> (sheet)->getMetadataContent();

    content->navigateToSongEntryContextDialog ("Edit Key");
    DialogTestSupport::settle (controller);
    auto* key = dynamic_cast<SongCopyDialog*> (controller.getTopView());
    ASSERT_NE (key, nullptr);
    // Compared by contents, since the dialog holds a copy and never the same node.
    EXPECT_TRUE (key->song.isEquivalentTo (song.valueTree));
    EXPECT_EQ (key->viewProperties.getUuid().toString(), song.valueTree.getProperty (MediaEntry::uuidId).toString());
    EXPECT_EQ (key->viewProperties.getNavigateOut(), NavigateOutProperty::goBackOnce);

    // The first call returns the function that leaves the dialog, the second pair of brackets runs
    // it.
    key->extractNavigateOut()();
    DialogTestSupport::settle (controller);
    // The same pointer as before: going back once uncovers the existing sheet and doesn't build a
    // new one.
    EXPECT_EQ (controller.getTopView(), sheet);
}

TEST (SongEntryContext, ADescriptionWithoutTheSongsReferenceCarriesNoSong)
{
    const juce::ValueTree song ("SongEntry");
    const auto carried = SongEntryContext::getKvpWithSongEntryContext ("Share Song", juce::Uuid(), song,
                                                                       NavigateOutProperty::goBackTwice);
    // The description carries the very node, not a copy, so a dialog opened with it works on the
    // sheet's song.
    EXPECT_EQ (SongEntryContext::getSongTree (carried), song);

    // A number where the reference was (an address, a description made
    // elsewhere) and a description without the record find nothing.
    auto forged = carried.createCopy();
    // The number is the actual address of the song above, so a lookup that turned numbers into
    // pointers would find something here. The expected result is an invalid tree.
    forged.getChildWithName (SongEntryContext::SongEntryContextId)
        .setProperty (SongEntryContext::ValueTreePointerPropertyId, (juce::int64) (juce::pointer_sized_int) &song,
                      nullptr);
    EXPECT_FALSE (SongEntryContext::getSongTree (forged).isValid());
    EXPECT_FALSE (SongEntryContext::getSongTree (BrenvikViewProperties ("Share Song").valueTree).isValid());
}
