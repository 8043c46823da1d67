#include "AppEndToEnd.h"

#include "content/library/PresetEntry.h"
#include "foundation/FileNames.h"
#include "support/PresetTestSupport.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/LibraryTileListActionsDialogContent.h"
#include "ui/library/PresetLibraryView.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** Drum presets of the user's own, written into the library before a start. */
const char* const userDrumPresets[] = { "Dusty Breaks", "Tape Room", "Night Drive", "Velvet Brush" };

juce::File userPresetFolder (const juce::File& home, LumoMode::ModeId part = LumoMode::Drums)
{
    return home.getChildFile ("Documents/Nuvrasol/Common/Presets").getChildFile (LumoModeId::partShortNames[part]);
}

void writeUserPreset (const juce::File& home, LumoMode::ModeId part, const juce::String& name)
{
    const auto folder = userPresetFolder (home, part);
    ASSERT_TRUE (folder.createDirectory());
    PresetEntry preset (part);
    const juce::Uuid uuid;
    preset.setValue (name, MediaEntry::nameId, true);
    preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
    preset.setTagList ({ "mine" });
    const auto file = folder.getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
    ASSERT_TRUE (preset.saveToDisk (file).wasOk()) << name;
}

/** The preset files in the folder, sorted. */
juce::StringArray presetFilesIn (const juce::File& folder)
{
    juce::StringArray files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + PresetEntry::fileExtension))
        files.add (file.getFileName());
    files.sort (true);
    return files;
}

/** The presets' names in those files, sorted. */
juce::StringArray presetNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : presetFilesIn (folder))
        names.add (file.upToLastOccurrenceOf ("_", false, false));
    return names;
}

/** The application settings of the instrument kind, as app.properties holds them. */
struct StoredSettings
{
    explicit StoredSettings (const juce::File& lumoFolder)
    {
        if (const auto xml = juce::parseXML (lumoFolder.getChildFile ("app.properties")))
        {
            const auto root = juce::ValueTree::fromXml (*xml);
            const auto device = root.getChildWithName ("PavonaType");
            settings = device.getChildWithName (LumoAppProperties::LumoAppPropertiesId);
            presets = device.getChildWithName ("PresetLocations");
        }
    }

    /** The file names of the presets the index holds in the folder, sorted. */
    juce::StringArray presetFiles (const juce::File& folder) const
    {
        juce::StringArray files;
        for (const auto& entry : presets)
            for (const auto& location : entry)
            {
                const juce::URL url (location["url"].toString());
                if (url.isLocalFile() && url.getLocalFile().getParentDirectory() == folder)
                    files.add (url.getLocalFile().getFileName());
            }
        files.sort (true);
        return files;
    }

    juce::String operator[] (const juce::Identifier& property) const { return settings[property].toString(); }

    juce::ValueTree settings, presets;
};

/** Trees of a library with one drum preset, the drum part active. */
struct OnePresetTrees
{
    OnePresetTrees()
    {
        trees.addPreset (LumoMode::Drums, userDrumPresets[0]);
        trees.device.state.setValue ((int) LumoMode::Drums, LumoDeviceProperties::ActiveModePropertyId, false);
    }

    PresetTestSupport::PresetTrees trees;
};

/** The preset screen laid out as the window's PRESETS page is while it
    shows one preset: where its pills and first tile are. */
struct OnePresetPage : private OnePresetTrees, public PresetLibraryView
{
    OnePresetPage()
        : PresetLibraryView (juce::ValueTree ("BrenvikViewProperties"), trees.persistent, trees.device.runtime)
    {
    }

    static std::unique_ptr<OnePresetPage> make() { return std::make_unique<OnePresetPage>(); }

    static juce::Component& moreButtonOfFirstTile (OnePresetPage& page)
    {
        MessageLoopWait::runPostedMessages (5000);
        auto* tile = page.getActiveContent()->tileList.getTileForShownEntry (0);
        jassert (tile != nullptr);
        return tile->moreButton;
    }
};

const juce::Colour tileCorner (0xff19dcb4);

} // namespace

TEST_F (AppEndToEnd, TheAppStartsAtHomeOnPlayAndItsPresetLibraryShowsTheUsersPresets)
{
    for (auto name : userDrumPresets)
        writeUserPreset (home, LumoMode::Drums, name);
    if (HasFatalFailure())
        return;
    // A pipe named like a preset among them, whose open would wait for a
    // writer: it keeps none of them out.
    const auto pipe =
        userPresetFolder (home).getChildFile ("Pipe_" + juce::Uuid().toString() + PresetEntry::fileExtension);
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    startAtHome ("whole-app");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    // The welcome page opens first; the instrument's serial number takes the
    // app home.
    EXPECT_GT (readLog().indexOf ("navigating to Slider"), readLog().indexOf ("navigating to PowerOnView"));
    // The play page, for the README.
    EXPECT_TRUE (w.waitForPicture (w.tabLit (1), "play"));

    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    // The user's four drum presets and the instrument's two are tiles of the
    // first rows: a picture of the preset library, for the README.
    EXPECT_TRUE (w.waitForPicture (
        [] (const juce::Image& image)
        {
            // Six tiles take more than the first row of five.
            return AppWindow::shows (image, { 15, 120 + 190, 160, 160 }, tileCorner, 30);
        },
        "presets"))
        << logAndOutput();
    const auto log = readLog();
    const auto skipped = "Attempting to add corrupted file " + pipe.getFullPathName() + " to the preset library";
    EXPECT_GE (log.indexOf (skipped), 0) << logAndOutput();
    EXPECT_EQ (log.indexOf (skipped), log.lastIndexOf (skipped));
    app->quit();
}

TEST_F (AppEndToEnd, AQuitThroughTheWindowLosesNothingTheNextStartNeeds)
{
    // One drum preset of the user's own beside the factory ones, and one bass
    // preset that nothing touches.
    writeUserPreset (home, LumoMode::Drums, userDrumPresets[0]);
    writeUserPreset (home, LumoMode::Bass, "Round Sub");
    if (HasFatalFailure())
        return;
    startAtHome ("whole-app-quit");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    // The settings file is written a moment after the start.
    ASSERT_TRUE (MessageLoopWait::until (
        [&] { return StoredSettings (lumoFolder)[LumoAppProperties::UserUuidId].isNotEmpty(); }, 20000));
    const auto userId = StoredSettings (lumoFolder)[LumoAppProperties::UserUuidId];

    // The user deletes their drum preset: the "Made by you" pill leaves it
    // alone on the page, its tile's "more" button opens the actions sheet,
    // whose last row deletes.
    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    // The pill shows once the library has been read: it is clicked once it
    // stands at its own place, both its ends.
    juce::Rectangle<int> pill;
    {
        auto page = OnePresetPage::make();
        page->setSize (w.bounds.getWidth(), w.bounds.getHeight());
        pill = page->getLocalArea (&page->madeByYouPill, page->madeByYouPill.getLocalBounds());
    }
    ASSERT_TRUE (w.waitForPicture (
        [&] (const juce::Image& picture)
        {
            const int y = pill.getCentreY();
            const auto lit = [&] (int x) { return picture.getPixelAt (x, y).getBrightness() > 0.1f; };
            return lit (pill.getX() + 4) && ! lit (pill.getX() - 4) && lit (pill.getRight() - 4) &&
                   ! lit (pill.getRight() + 4);
        }))
        << logAndOutput();
    ASSERT_TRUE (w.clickOnPart<OnePresetPage> (
        OnePresetPage::make, [] (OnePresetPage& page) -> juce::Component& { return page.madeByYouPill; }));
    ASSERT_TRUE (w.waitForPicture (
        [&] (const juce::Image& picture)
        {
            // Only one tile is left: the second tile's place shows the background.
            return ! AppWindow::shows (picture, { 200, 130, 140, 140 }, tileCorner, 40) &&
                   AppWindow::shows (picture, { 20, 130, 140, 140 }, tileCorner, 40);
        },
        "made-by-you"))
        << logAndOutput();
    ASSERT_TRUE (stepAndWaitFor (
        [&] { return w.clickOnPart<OnePresetPage> (OnePresetPage::make, OnePresetPage::moreButtonOfFirstTile); },
        "shown Preset List Actions"))
        << logAndOutput();

    // The sheet stands at the window's right edge, its rows centred in the
    // height. A preset only on this computer has three: details, send and
    // delete.
    const int rows = 3;
    const float rowHeight = LibraryTileListActionsDialogContent::rowHeight;
    const juce::Point<int> deleteRow (
        w.bounds.getWidth() - (int) (LibraryTileListActionsDialogContent::rightMargin +
                                     LibraryTileListActionsDialogContent::panelWidth / 2.0f),
        (int) ((float) w.bounds.getHeight() / 2.0f + rowHeight * ((float) rows / 2.0f - 0.5f)));
    const juce::Point<int> rowEdge (deleteRow.x - 95, deleteRow.y);
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return image.getPixelAt (rowEdge.x, rowEdge.y).getBrightness() > 0.05f; },
                                   "actions-sheet"))
        << logAndOutput();
    ASSERT_TRUE (clickAndWaitFor (deleteRow, "shown Delete Dialog")) << logAndOutput();
    DeleteDialog dialog (
        []
        {
            PresetEntry entry (LumoMode::Drums);
            entry.setValue (userDrumPresets[0], MediaEntry::nameId, false);
            return DeleteDialog::createKVP (entry);
        }(),
        juce::ValueTree ("PavonaType"), juce::ValueTree ("PavonaType"));
    dialog.setSize (w.bounds.getWidth(), w.bounds.getHeight());
    auto& ok = dynamic_cast<BrenvikOkCancelDialogContent&> (*dialog.getDialogContent()).getOkButton();
    const auto okCentre = dialog.getLocalPoint (&ok, ok.getLocalBounds().getCentre());
    EXPECT_TRUE (w.waitForPicture (
        [&] (const juce::Image& image)
        {
            const auto c = image.getPixelAt (okCentre.x, okCentre.y);
            return c.getBlue() > 200 && c.getRed() < 120;
        },
        "delete-dialog"))
        << logAndOutput();
    ASSERT_TRUE (w.clickAt (okCentre));
    EXPECT_TRUE (MessageLoopWait::until ([&] { return presetNamesIn (userPresetFolder (home)).isEmpty(); }, 20000))
        << presetNamesIn (userPresetFolder (home)).joinIntoString (", ") << "\n"
        << logAndOutput();
    const auto bassFiles = presetFilesIn (userPresetFolder (home, LumoMode::Bass));
    EXPECT_EQ (presetNamesIn (userPresetFolder (home, LumoMode::Bass)), juce::StringArray { "Round Sub" });

    // Quit through the window's close, as a window manager asks.
    app->quit();
    if (HasFatalFailure())
        return;
    const StoredSettings afterQuit (lumoFolder);
    EXPECT_EQ (afterQuit[LumoAppProperties::UserUuidId], userId);
    EXPECT_EQ (afterQuit[LumoAppProperties::CommTypePropertyId], "SerialCommType");
    EXPECT_TRUE (afterQuit.presetFiles (userPresetFolder (home)).isEmpty())
        << "the deleted preset leaves the index too";
    EXPECT_EQ (afterQuit.presetFiles (userPresetFolder (home, LumoMode::Bass)), bassFiles);

    // The next start finds the same settings and library: the deleted preset
    // stays deleted, the others are where they were.
    log.deleteFile();
    app.reset();
    startAtHome ("whole-app-quit");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    EXPECT_TRUE (window->waitForPicture (window->tabLit (0), "next-start-presets"));
    EXPECT_TRUE (presetFilesIn (userPresetFolder (home)).isEmpty());
    EXPECT_EQ (presetFilesIn (userPresetFolder (home, LumoMode::Bass)), bassFiles);
    const StoredSettings nextStart (lumoFolder);
    EXPECT_TRUE (nextStart.presetFiles (userPresetFolder (home)).isEmpty());
    EXPECT_EQ (nextStart.presetFiles (userPresetFolder (home, LumoMode::Bass)), bassFiles);
    EXPECT_EQ (nextStart[LumoAppProperties::UserUuidId], userId);
    EXPECT_EQ (nextStart[LumoAppProperties::CommTypePropertyId], "SerialCommType");
    app->quit();
    EXPECT_EQ (StoredSettings (lumoFolder)[LumoAppProperties::UserUuidId], userId);
}
