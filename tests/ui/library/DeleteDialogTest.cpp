/*
 * Checks deleting a preset, from the dialog's wording and navigation to the files on disk and on a
 * simulated instrument. The fixture connects to that instrument and keeps the preset library, file
 * locations and directory counters on the link's trees. A test enters a preset with its copies,
 * confirms the delete, and then looks at what is gone locally and which requests went out. Local
 * effects can be checked at once, but the instrument's side has to be waited for. The plain tests
 * below need no link.
 */
#include "support/LibraryTestSupport.h"
#include "support/PavonaCommFixture.h"
#include "support/PresetTestSupport.h"
#include "ui/library/DeleteDialogContent.h"
#include "ui/library/PresetLibraryTileListActionsDialogContent.h"

#include <gtest/gtest.h>

using namespace PresetTestSupport;

namespace
{
/** One name field of a file command. */
juce::String fieldOf (const std::vector<uint8_t>& data, size_t index)
{
    // Fields lie one after another at a fixed width. Reading stops at the first zero byte, at the
    // field's end or at the end of the data, so a field past the end comes out empty. Each byte
    // becomes one character, which fits plain ASCII names.
    juce::String text;
    for (auto i = index * PavonaComm::stringFieldWidth;
         i < data.size() && i < (index + 1) * PavonaComm::stringFieldWidth && data[i] != 0; ++i)
        text += (juce::juce_wchar) data[i];
    return text;
}

/** The delete dialog's card on the link's trees, connected to the simulated instrument. */
struct DeleteOnInstrument : public PavonaCommFixture
{
    void SetUp() override
    {
        PavonaCommFixture::SetUp();
        // A fatal assertion inside a called function leaves just that function, so its failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        // The wrappers get their trees before the link starts, so they are in place when the
        // connection begins to use them.
        locations.wrapOrCreate (trees.persistent);
        counters.wrapOrCreate (trees.persistent);
        library.wrapOrCreate (trees.runtime);
        startAndConnect();
        if (HasFatalFailure())
            return;
        serial = comms.getHardwareSerialNumber();
        // Needs the serial number, which is read after connecting. It gives the preset folder a
        // known counter before any delete.
        counters.addOrSetDeviceDirCounter (serial, DirectoryCounters::presetDirId, 3);
    }

    juce::ValueTree addLeadPreset (const juce::String& name)
    {
        PresetEntry preset (LumoMode::Lead);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (juce::Uuid().toString(), MediaEntry::uuidId, true);
        library.add (preset, LumoMode::Lead);
        // Looks the preset up again by its uuid, so the caller works with the entry the library
        // holds.
        return library.getPreset (juce::Uuid (preset.valueTree[MediaEntry::uuidId].toString()));
    }

    void confirmDelete (const juce::ValueTree& preset)
    {
        const auto view = DeleteDialog::createKVP (MediaEntry (preset));
        // The first callback counts how often the card asks to leave. The card is destroyed when
        // this method returns, so the requests awaited afterwards must not depend on it.
        DeleteDialogContent content (
            view, trees.persistent, trees.runtime, [this] { ++left; }, [] {});
        content.getOkButton().onClick();
    }

    std::vector<SimulatedInstrument::Request> fileDeletes() const
    {
        return requestsOf (SimulatedInstrument::typeSet, PavonaComm::kGroupFile, 3);
    }

    TemporaryHome home;
    MediaLocations locations { MediaLocations::PresetLocationsId };
    DirectoryCounters counters;
    PresetLibrary library;
    juce::String serial;
    int left = 0;
};
} // namespace

TEST_F (DeleteOnInstrument, APresetOnBothSidesGoesEverywhereWithoutARescan)
{
    // The instrument plays Drums; the preset's copy is in the lead folder its url names.
    auto preset = addLeadPreset ("Saw");
    const juce::Uuid uuid (preset[MediaEntry::uuidId].toString());
    const auto local = Pathfinder (Pathfinder::userDocuments, "Common")
                           .getPresetPath (LumoMode::Lead, true)
                           .getChildFile ("Saw_local.nuvrapreset");
    // Creates the file, so that its absence after the delete means something.
    local.replaceWithText ("x");
    locations.addOrUpdateEntry (uuid, juce::URL (local), 1);
    files.addFolder ("/Presets/Lead");
    files.addFile ("/Presets/Lead", "Saw_device.nuvrapreset", { 'x' });
    locations.addOrUpdateEntry (uuid, juce::URL ("lumo://" + serial + "/Presets/Lead/Saw_device.nuvrapreset"), 1);
    // Connecting may already have caused pulls, so the test compares with this count and not with
    // zero.
    const auto pullsBefore = bulk.getPullRequests().size();

    confirmDelete (preset);
    EXPECT_EQ (left, 1);
    EXPECT_FALSE (local.exists());
    EXPECT_FALSE (locations.getEntry (uuid).isValid());
    EXPECT_FALSE (library.getPreset (uuid).isValid());
    // The mark is set as soon as the delete is confirmed, so that the change it causes on the
    // instrument does not lead to a new scan of the folder.
    EXPECT_TRUE (counters.getSkipDirScan (serial, DirectoryCounters::skipPresetDirScanId));

    // Waits for the counter request that follows the delete; the next test requires that this same
    // request is not sent.
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeGet, 3, 44, 1, 20000));
    ASSERT_TRUE (linkIdle());
    const auto deletes = fileDeletes();
    ASSERT_EQ (deletes.size(), 1u);
    // The first field is the folder and the second the file name, both taken from the url stored
    // for this preset.
    EXPECT_EQ (fieldOf (deletes[0].data(), 0) + "|" + fieldOf (deletes[0].data(), 1),
               "/Presets/Lead|Saw_device.nuvrapreset");
    EXPECT_FALSE (files.getFile ("/Presets/Lead", "Saw_device.nuvrapreset").has_value());
    // The counter came back and was taken over: nothing is listed again.
    settle (600);
    EXPECT_EQ (bulk.getPullRequests().size(), pullsBefore);
}

TEST_F (DeleteOnInstrument, ALocalOnlyPresetNeitherMarksNorAsksTheInstrument)
{
    auto preset = addLeadPreset ("Here");
    const juce::Uuid uuid (preset[MediaEntry::uuidId].toString());
    const auto local = Pathfinder (Pathfinder::userDocuments, "Common")
                           .getPresetPath (LumoMode::Lead, true)
                           .getChildFile ("Here.nuvrapreset");
    local.replaceWithText ("x");
    locations.addOrUpdateEntry (uuid, juce::URL (local), 1);

    confirmDelete (preset);
    // A missing request proves something only after the link has had time to send one, hence the
    // idle check and the extra wait.
    ASSERT_TRUE (linkIdle());
    settle (300);
    EXPECT_FALSE (local.exists());
    EXPECT_FALSE (library.getPreset (uuid).isValid());
    EXPECT_TRUE (fileDeletes().empty());
    EXPECT_TRUE (requestsOf (SimulatedInstrument::typeGet, 3, 44).empty());
    EXPECT_FALSE (counters.getSkipDirScan (serial, DirectoryCounters::skipPresetDirScanId));
}

TEST (DeleteDialog, AsksAboutTheNamedItemAndLeavesByItsRules)
{
    // No instrument is connected here: the views run on plain trees, and each navigation has to
    // settle before the stack is read.
    PresetTrees t;
    auto preset = t.addPreset (LumoMode::Bass, "XYZ Bass");
    ViewController controller;
    preparePresetViews (controller, t.persistent, t.device.runtime);
    controller.navigateHome (PresetLibraryView::BrenvikViewName);
    BrenvikViewProperties sheet (PresetLibraryTileListActionsDialog::BrenvikViewName, TransitionProperty::easeBottom,
                                 true);
    sheet.setValue (preset[MediaEntry::uuidId].toString(), BrenvikViewProperties::uuidId, true);
    sheet.setMode (LumoMode::Bass, true);
    controller.navigateTo (sheet.valueTree);
    settle (controller);

    // An assertion that fails in here leaves the lambda and not the test, which is why the stack
    // of views is checked after the first call.
    const auto openDeleteDialog = [&]
    {
        auto* content = dynamic_cast<PresetLibraryTileListActionsDialogContent*> (
            dynamic_cast<BrenvikDialog*> (controller.getTopView())->getDialogContent());
        ASSERT_NE (content, nullptr);
        content->deleteButton.onClick();
        settle (controller);
    };
    openDeleteDialog();
    ASSERT_EQ (stackNames (controller), (juce::StringArray { "PRESETS", "Preset List Actions", "Delete Dialog" }));
    auto* card =
        dynamic_cast<DeleteDialogContent*> (dynamic_cast<BrenvikDialog*> (controller.getTopView())->getDialogContent());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getTitleLabel().getText(), "Delete XYZ Bass"); // the name's own "XYZ" stays
    EXPECT_EQ (card->getMessageText().getText(), "Are you sure you want to delete \"XYZ Bass\"?");
    EXPECT_EQ (card->getOkButton().getButtonText(), "DELETE");
    EXPECT_FALSE (card->isSong);

    // Cancel closes just the delete dialog and leaves the actions sheet open. The card pointer is
    // dead after that, so it is fetched again below.
    LibraryTestSupport::click (card->getCancelButton());
    settle (controller);
    EXPECT_EQ (stackNames (controller), (juce::StringArray { "PRESETS", "Preset List Actions" }));

    openDeleteDialog();
    card =
        dynamic_cast<DeleteDialogContent*> (dynamic_cast<BrenvikDialog*> (controller.getTopView())->getDialogContent());
    LibraryTestSupport::click (card->getOkButton());
    settle (controller);
    // Confirming also closes the actions sheet, since the preset it was opened for no longer
    // exists.
    EXPECT_EQ (stackNames (controller), (juce::StringArray { "PRESETS" }));
    EXPECT_EQ (t.library.getPresetList (LumoMode::Bass).getNumChildren(), 0);
}

TEST (DeleteDialog, TakesTheInstrumentFolderAndNameFromTheUrl)
{
    using D = DeleteDialogContent;
    struct Case
    {
        const char* url;
        const char* folder;
        const char* name;
    };
    // The url's host must be the given serial number and the path must end in a file name. A path
    // with "..", another serial or a trailing slash gives two empty strings, so a folder is never
    // returned without a name.
    const Case cases[] = {
        { "lumo://SIM0000001/Presets/Chord/A.nuvrapreset", "/Presets/Chord", "A.nuvrapreset" },
        { "lumo://SIM0000001/Songs/S.nuvrasong", "/Songs", "S.nuvrasong" },
        { "lumo://SIM0000001/Presets/../../etc/x", "", "" },
        { "lumo://OTHER/Presets/Chord/A.nuvrapreset", "", "" },
        { "lumo://SIM0000001/Presets/Chord/", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto [folder, name] = D::getDeviceFolderAndName (juce::URL (c.url), "SIM0000001");
        EXPECT_EQ (folder + "|" + name, juce::String (c.folder) + "|" + c.name) << c.url;
    }
    // The fallback is built from the kind of item: a preset gets its part's folder, while for a
    // song the part is ignored.
    EXPECT_EQ (D::getFallbackFolder (false, LumoMode::Lead), "/Presets/Lead");
    EXPECT_EQ (D::getFallbackFolder (true, LumoMode::Lead), "/Songs");
}
