// The PRESETS road of the running application against the simulated
// instrument: the page lists the library's and the instrument's presets, the
// search narrows it, a preset's sheet opens its details and the editor saves a
// new title, a preset only this computer holds is sent to the instrument and
// deleted from both, and a scrolled grid stays where it is through a save and
// a delete.
#include "AppEndToEnd.h"

#include "content/library/MediaLocations.h"
#include "content/library/MediaManager.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "foundation/Crc16Step.h"
#include "foundation/FileNames.h"
#include "support/CraftedPictures.h"
#include "support/DeviceContentTrees.h"
#include "support/OtherEntryKinds.h"
#include "support/SanitizedBuild.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"
#include "ui/library/DeleteDialog.h"
#include "ui/library/LibraryTileGrid.h"
#include "ui/library/MetadataDialog.h"
#include "ui/library/MetadataEditorDialogContent.h"
#include "ui/library/MetadataViewerDialogContent.h"
#include "ui/library/PresetLibraryTileListActionsDialog.h"
#include "ui/library/PresetLibraryTileListActionsDialogContent.h"
#include "ui/library/PresetLibraryView.h"
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
const std::string drumFolder ("/Presets/Drum");

/** The two presets the instrument holds in its drum folder; the application
    lists them by the names in their file names. */
const struct
{
    const char* name;
    const char* uuid;
} instrumentPresets[] = { { "KickKit", "0000000000000000000000000000a001" },
                          { "SnareKit", "0000000000000000000000000000a002" } };

std::string fileNameOf (const char* name, const char* uuid)
{
    return (juce::String (name) + "_" + uuid + PresetEntry::fileExtension).toStdString();
}

/** A drum preset the user made, in the user's preset folder. */
struct LocalPreset
{
    LocalPreset (const juce::File& lumoFolder, const juce::String& presetName) : name (presetName)
    {
        PresetEntry preset (LumoMode::Drums);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, false);
        preset.setValue (name, MediaEntry::nameId, false);
        preset.setValue (juce::String ("Sam"), MediaEntry::artistId, false);
        file = lumoFolder.getSiblingFile ("Common/Presets/Drum")
                   .getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
        file.getParentDirectory().createDirectory();
        written = preset.saveToDisk (file).wasOk();
    }

    const juce::String name;
    const juce::Uuid uuid;
    juce::File file;
    bool written = false;
};

/** Where the preset screens put their parts in the window: each screen is
    built here at the window's size from trees like the application's, with
    the preset (read from its file) as the first of the drum page's presets. */
class PresetScreens
{
public:
    PresetScreens (juce::Rectangle<int> window, const LocalPreset& preset)
        : size (window.getWidth(), window.getHeight())
    {
        locations.wrapOrCreate (persistent);
        library.wrap (device.runtime);
        PresetEntry entry (LumoMode::Drums);
        entry.loadFromDisk (preset.file);
        library.add (entry, LumoMode::Drums);
        locations.addOrUpdateEntry (preset.uuid, juce::URL (preset.file), MediaManager::computeFileCrc (preset.file));
        uuid = preset.uuid;
        // More tiles after it, for the places of the grid.
        for (int i = 0; i < 9; ++i)
        {
            PresetEntry more (LumoMode::Drums);
            more.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
            more.setValue ("More " + juce::String (i), MediaEntry::nameId, false);
            library.add (more, LumoMode::Drums);
        }
    }

    juce::Point<int> searchButton()
    {
        auto page = make<PresetLibraryView>();
        return centreOf (*page, page->searchButton);
    }

    /** The search box, where the search button shows it. */
    juce::Rectangle<int> searchBox()
    {
        auto page = make<PresetLibraryView>();
        return areaOf (*page, page->searchEditor);
    }

    /** The cover of the drum page's tile at that index. */
    juce::Rectangle<int> tileCover (int index)
    {
        auto page = make<PresetLibraryView>();
        auto* tile = page->getActiveContent()->tileList.getTileForShownEntry (index);
        return tile != nullptr ? page->getLocalArea (tile->coverButton.get(), tile->coverButton->getLocalBounds())
                               : juce::Rectangle<int>();
    }

    /** The more button of the drum page's tile at that index, unscrolled. */
    juce::Point<int> tileMoreButton (int index)
    {
        auto page = make<PresetLibraryView>();
        auto* tile = page->getActiveContent()->tileList.getTileForShownEntry (index);
        return tile != nullptr ? centreOf (*page, tile->moreButton) : juce::Point<int>();
    }

    /** A row of the actions sheet of a preset with one copy or two equal ones. */
    juce::Rectangle<int> sheetRow (int row)
    {
        auto sheet = make<PresetLibraryTileListActionsDialog> (
            sheetProperties (PresetLibraryTileListActionsDialog::BrenvikViewName));
        auto* content = dynamic_cast<PresetLibraryTileListActionsDialogContent*> (sheet->getDialogContent());
        return content != nullptr ? areaOf (*sheet, *content->getButtons()[row]) : juce::Rectangle<int>();
    }

    juce::Rectangle<int> viewerDetailsButton()
    {
        auto viewer =
            make<MetadataDialog<MetadataViewerDialogContent>> (sheetProperties (MetadataContentBase::viewerViewName));
        return areaOf (*viewer, viewer->getMetadataContent()->content->detailsButton);
    }

    juce::Rectangle<int> editorTitleField()
    {
        return editorArea ([] (auto& e) -> juce::Component& { return *e.getField (MediaEntry::nameId); });
    }
    juce::Rectangle<int> editorSaveButton()
    {
        return editorArea ([] (auto& e) -> juce::Component& { return e.saveButton; });
    }

    juce::Rectangle<int> deleteButton()
    {
        auto dialog = make<DeleteDialog> (DeleteDialog::createKVP (MediaEntry (library.getPreset (uuid))));
        auto* card = dynamic_cast<BrenvikOkCancelDialogContent*> (dialog->getDialogContent());
        return card != nullptr ? areaOf (*dialog, card->getOkButton()) : juce::Rectangle<int>();
    }

private:
    template <typename View>
    std::unique_ptr<View> make (const juce::ValueTree& properties = juce::ValueTree ("BrenvikViewProperties"))
    {
        auto view = std::make_unique<View> (properties, persistent, device.runtime);
        view->setSize (size.x, size.y);
        return view;
    }

    static juce::Point<int> centreOf (juce::Component& view, juce::Component& part)
    {
        return areaOf (view, part).getCentre();
    }

    static juce::Rectangle<int> areaOf (juce::Component& view, juce::Component& part)
    {
        return view.getLocalArea (&part, part.getLocalBounds());
    }

    /** A part of the editor, laid out a second time as the editor does once
        its scroll bar shows. */
    juce::Rectangle<int> editorArea (const std::function<juce::Component&(MetadataEditorDialogContent&)>& part)
    {
        auto editor =
            make<MetadataDialog<MetadataEditorDialogContent>> (sheetProperties (MetadataContentBase::editorViewName));
        auto& content = *editor->getMetadataContent();
        content.resized();
        return areaOf (*editor, part (content));
    }

    juce::ValueTree sheetProperties (const juce::String& viewName) const
    {
        BrenvikViewProperties properties (viewName, TransitionProperty::easeBottom, true);
        properties.setValue (uuid.toString(), BrenvikViewProperties::uuidId, false);
        properties.setValue (PresetEntry::PresetEntryId.toString(), BrenvikViewProperties::referenceTypeId, false);
        properties.setMode (LumoMode::Drums, false);
        return properties.valueTree;
    }

    const juce::Point<int> size;
    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "PavonaType" };
    MediaLocations locations { MediaLocations::PresetLocationsId };
    PresetLibrary library;
    juce::Uuid uuid;
};

using PictureCheck = std::function<bool (const juce::Image&)>;

/** The check that the picture shows the colour at the point. */
PictureCheck colourAt (juce::Point<int> point, juce::Colour colour, int tolerance = 18)
{
    return [=] (const juce::Image& image)
    { return AppWindow::near (image.getPixelAt (point.x, point.y), colour, tolerance); };
}

/** A point just inside the left edge of a button, clear of its text. */
juce::Point<int> insideLeft (juce::Rectangle<int> r)
{
    return { r.getX() + 6, r.getCentreY() };
}

// The blue of the sheets' own buttons (Save, DELETE) as the window shows it.
const juce::Colour buttonBlue (0xff35c4ff);

bool isDark (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue() < 40;
}

const juce::Colour drumColour (0xff19dcb4);

/** What the drum page shows: how many of its first tiles show a cover
    (counting up to the first place without one), and how many of those carry
    the part's colour in their corner, as the presets this computer holds do. */
struct ShownTiles
{
    ShownTiles (const juce::Image& image, const std::vector<juce::Rectangle<int>>& covers)
    {
        for (const auto& cover : covers)
        {
            if (cover.isEmpty() || isDark (image.getPixelAt (cover.getCentreX(), cover.getCentreY())))
                break;
            ++tiles;
            // Inside the swatch's quarter ellipse, clear of the marks.
            const auto corner = image.getPixelAt (cover.getX() + cover.getWidth() * 3 / 10,
                                                  cover.getY() + cover.getHeight() * 92 / 100);
            if (AppWindow::near (corner, drumColour, 30))
                ++coloured;
        }
    }

    int tiles = 0, coloured = 0;
};

/** The CRC the location index in the saved settings gives the preset's
    local copy; -1 while it gives none. */
int savedLocalCrc (const juce::File& settings, const juce::Uuid& uuid)
{
    const auto xml = juce::parseXML (RunningApp::readText (settings));
    if (xml == nullptr)
        return -1;
    const auto root = juce::ValueTree::fromXml (*xml);
    const auto index = root.getChildWithName ("PavonaType").getChildWithName (MediaLocations::PresetLocationsId);
    for (const auto& entry : index)
        if (entry.getProperty ("uuid").toString() == uuid.toString())
            for (const auto& location : entry)
                if (location.getProperty ("url").toString().startsWith ("file:"))
                    return location.getProperty ("crc");
    return -1;
}

int crcOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

/** What the library holds before the start: the instrument's two drum
    presets in its file system and the user's two in the user's preset folder. */
struct LibraryContents
{
    LibraryContents (SimulatedInstrument& instrument, const juce::File& lumoFolder)
        : bulk (instrument, 1024), files (instrument, bulk), amber (lumoFolder, "Amber Kit"),
          bright (lumoFolder, "Bright Kit")
    {
        for (const auto& p : instrumentPresets)
            files.addFile (drumFolder, fileNameOf (p.name, p.uuid), { 'p' });
    }

    SimulatedBulkEndpoint bulk;
    SimulatedFileSystem files;
    const LocalPreset amber, bright;
};

/** The name of the instrument's file of the preset in its drum folder, by
    the folder's listing; none while it holds no such file. */
std::optional<std::string> instrumentFileOf (const SimulatedFileSystem& files, const juce::Uuid& uuid)
{
    // Records: the name, a zero byte, a skipped byte, attributes, a 16-bit number.
    const auto listing = files.makeListing (drumFolder);
    for (size_t i = 0; i < listing.size();)
    {
        const auto end = std::find (listing.begin() + (long) i, listing.end(), 0);
        const std::string name (listing.begin() + (long) i, end);
        if (juce::String (name).containsIgnoreCase (uuid.toString()))
            return name;
        i = (size_t) (end - listing.begin()) + 5;
    }
    return std::nullopt;
}

/** True when the tile's cover shows the mark of a copy on the instrument. */
bool showsInstrumentMark (const juce::Image& image, juce::Rectangle<int> cover)
{
    using Marks = ValueTreeImageButtonWithColourSwatch::RoundedRectangleImageButtonWithColourSwatchLnF;
    const auto box = Marks::getDeviceMarkBox (cover.toFloat()).getSmallestIntegerContainer();
    return AppWindow::shows (image, box, juce::Colours::white, 60);
}

/** Stops the application before the instrument's file system goes. */
struct StopAppFirst
{
    std::unique_ptr<RunningApp>& app;
    ~StopAppFirst() { app.reset(); }
};

/** The drum page as the walks see it: the places of its first seven tiles
    in the window, and the wait for what they show. */
struct DrumPage
{
    DrumPage (AppWindow& appWindow, PresetScreens& screens) : window (appWindow)
    {
        for (int i = 0; i < 7; ++i)
            covers.push_back (screens.tileCover (i));
    }

    /** The check that the page shows that many tiles, that many of them coloured. */
    PictureCheck showing (int tiles, int coloured) const
    {
        return [this, tiles, coloured] (const juce::Image& image)
        {
            const ShownTiles shown (image, covers);
            return shown.tiles == tiles && shown.coloured == coloured;
        };
    }

    /** Waits until the page shows that many tiles, that many of them
        coloured; keeps the picture under the name, when one is given. */
    bool shows (int tiles, int coloured, const juce::String& name = {})
    {
        return window.waitForPicture (showing (tiles, coloured), name);
    }

    AppWindow& window;
    std::vector<juce::Rectangle<int>> covers;
};

/** Clicks the text field once, then replaces what stands before the
    caret at its end (up to charactersToClear characters) by the text. */
bool typeInto (AppWindow& window, juce::Point<int> field, int charactersToClear, const juce::String& text)
{
    if (! window.clickAt (field) || ! window.pressKey ("End"))
        return false;
    for (int i = 0; i < charactersToClear; ++i)
        if (! window.pressKey ("BackSpace"))
            return false;
    return window.typeText (text);
}

/** A search for the text in place of the search box's text. */
bool search (AppWindow& window, juce::Point<int> searchBox, const juce::String& text)
{
    return typeInto (window, searchBox, 12, text);
}

/** The name the drum page's grid logs its place under. */
const juce::String drumGrid (juce::String (LumoMode::getShortName (LumoMode::Drums)) + " preset grid");

/** The walks of the PRESETS page, with the roads through a preset's sheet
    that several of them take. */
struct PresetsEndToEnd : AppEndToEnd
{
    /** From the sheet the more button at the point opens: the preset's
        details, the viewer's edit button and the editor, where the new title
        is typed over the old one (of that length) and saved at once. Waits
        until the editor has gone back to the sheet and a click beside the
        sheet has closed it. */
    void saveNewTitle (PresetScreens& screens, const DrumPage& page, juce::Point<int> moreButton, int oldTitleLength,
                       const juce::String& newTitle)
    {
        auto& w = *window;
        ASSERT_TRUE (clickAndWaitFor (moreButton, "shown Preset List Actions")) << logAndOutput();
        const auto details = screens.sheetRow (0);
        EXPECT_TRUE (w.waitForColour (insideLeft (details), AppWindow::panelGrey, "sheet")) << logAndOutput();

        ASSERT_TRUE (clickAndWaitFor (details.getCentre(), "shown " + MetadataContentBase::viewerViewName))
            << logAndOutput();
        const auto edit = screens.viewerDetailsButton();
        EXPECT_TRUE (w.waitForColour (insideLeft (edit), AppWindow::panelGrey, "viewer")) << logAndOutput();

        ASSERT_TRUE (clickAndWaitFor (edit.getCentre(), "shown " + MetadataContentBase::editorViewName))
            << logAndOutput();
        const auto save = screens.editorSaveButton();
        EXPECT_TRUE (w.waitForPicture (colourAt (insideLeft (save), buttonBlue, 30), "editor")) << logAndOutput();

        ASSERT_TRUE (typeInto (w, screens.editorTitleField().getCentre(), oldTitleLength, newTitle));
        ASSERT_TRUE (clickAndWaitFor (save.getCentre(), "gone back from " + MetadataContentBase::editorViewName))
            << logAndOutput();
        EXPECT_TRUE (w.waitForColour (insideLeft (details), AppWindow::panelGrey)) << logAndOutput();
        ASSERT_TRUE (clickAndWaitFor ({ w.bounds.getWidth() / 2, page.covers[6].getCentreY() },
                                      "gone back from Preset List Actions"))
            << logAndOutput();
    }

    /** The names of the first tiles the page said it shows after the last
        search, in their order. */
    juce::StringArray shownAfterLastSearch() const
    {
        const auto lines = juce::StringArray::fromLines (readLog());
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].contains ("(PresetLibraryView) -> filter \""))
            {
                // ... filter "<text>" shows <n>: <name>, <name>, ...
                auto names = juce::StringArray::fromTokens (
                    lines[i].fromLastOccurrenceOf ("\" shows ", false, false).fromFirstOccurrenceOf (":", false, false),
                    ",", "");
                names.trim();
                return names;
            }
        return {};
    }

    /** From the sheet the more button at the point opens: "Delete" and the
        Delete Dialog's DELETE, clicked once the dialog shows. The sheet's
        picture is kept under the name. */
    void deleteThroughSheet (PresetScreens& screens, juce::Point<int> moreButton, const juce::String& sheetPicture)
    {
        auto& w = *window;
        ASSERT_TRUE (clickAndWaitFor (moreButton, "shown Preset List Actions")) << logAndOutput();
        const auto remove = screens.sheetRow (2);
        EXPECT_TRUE (w.waitForColour (insideLeft (remove), AppWindow::panelGrey, sheetPicture)) << logAndOutput();
        ASSERT_TRUE (clickAndWaitFor (remove.getCentre(), "shown Delete Dialog")) << logAndOutput();
        const auto confirm = screens.deleteButton();
        EXPECT_TRUE (w.waitForPicture (colourAt (insideLeft (confirm), buttonBlue, 30), "delete-dialog"))
            << logAndOutput();
        ASSERT_TRUE (w.clickAt (confirm.getCentre()));
    }
};
} // namespace

TEST_F (PresetsEndToEnd, PresetsListTheLibraryAndTheInstrumentSearchNarrowsAndTheEditorSavesANewTitle)
{
    const LibraryContents contents (instrument, lumoFolder);
    const auto& amber = contents.amber;
    ASSERT_TRUE (amber.written && contents.bright.written);
    const StopAppFirst stopAppFirst { app };

    startAtHome ("app-presets");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    PresetScreens screens (w.bounds, amber);
    DrumPage page (w, screens);

    // The instrument's folders are listed into the library while the
    // progress sheet is up; then the page shows the user's two presets and
    // the two factory drum kits in the part's colour, and the instrument's
    // two, whose locations the saved index holds, without it.
    ASSERT_TRUE (waitUntilSynchronised()) << logAndOutput();
    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    EXPECT_TRUE (page.shows (6, 4, "page")) << logAndOutput();
    const auto settings = lumoFolder.getChildFile ("app.properties");
    for (const auto& p : instrumentPresets)
    {
        const auto url = "lumo://PV20000001" + drumFolder + "/" + fileNameOf (p.name, p.uuid);
        const auto listed = [&] { return RunningApp::readText (settings).contains (url); };
        EXPECT_TRUE (MessageLoopWait::until (listed, 30000)) << url;
    }

    // The search box narrows the page to the instrument's kick kit by its
    // name, then to the user's amber kit.
    const auto searchBox = screens.searchBox().getCentre();
    ASSERT_TRUE (w.clickAt (screens.searchButton()));
    EXPECT_TRUE (stepAndWaitFor ([&] { return search (w, searchBox, "Kick"); },
                                 "filter \"Kick\" shows 1: " + juce::String (instrumentPresets[0].name)))
        << logAndOutput();
    w.grab ("search");
    ASSERT_TRUE (search (w, searchBox, "Amber"));
    ASSERT_TRUE (page.shows (1, 1)) << logAndOutput();

    // The preset's sheet, its details and the editor, where a new title is
    // typed over the old one and saved at once: the preset's file, its index
    // CRC and the library have it; the editor closes back to the sheet, and
    // a click beside the sheet closes it.
    saveNewTitle (screens, page, screens.tileMoreButton (0), amber.name.length(), "Cobalt Kit");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return amber.file.loadFileAsString().contains ("name=\"Cobalt Kit\""); }, 30000))
        << logAndOutput();
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return savedLocalCrc (settings, amber.uuid) == crcOf (amber.file); }, 30000));
    EXPECT_FALSE (readLog().contains ("Failed saving file"));

    // The search finds the preset by its new title only.
    EXPECT_TRUE (page.shows (0, 0));
    ASSERT_TRUE (search (w, searchBox, "Cobalt"));
    EXPECT_TRUE (page.shows (1, 1, "renamed")) << logAndOutput();
    app->quit();
}

TEST_F (PresetsEndToEnd, APresetOnlyThisComputerHoldsIsSentToTheInstrumentAndThenDeletedFromBoth)
{
    const LibraryContents contents (instrument, lumoFolder);
    const auto& bright = contents.bright;
    ASSERT_TRUE (contents.amber.written && bright.written);
    const StopAppFirst stopAppFirst { app };

    startAtHome ("app-presets");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    PresetScreens screens (w.bounds, bright);
    DrumPage page (w, screens);
    ASSERT_TRUE (waitUntilSynchronised()) << logAndOutput();
    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    ASSERT_TRUE (page.shows (6, 4)) << logAndOutput();
    const auto searchBox = screens.searchBox().getCentre();
    ASSERT_TRUE (w.clickAt (screens.searchButton()));
    ASSERT_TRUE (search (w, searchBox, "Bright"));
    const auto onlyBright = page.showing (1, 1);
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return onlyBright (image) && ! showsInstrumentMark (image, page.covers[0]); }))
        << logAndOutput();

    // "Send to Lumo": the instrument receives the preset's file, the
    // progress dialog takes the sheet with it, and the tile marks the copy
    // there.
    ASSERT_TRUE (clickAndWaitFor (screens.tileMoreButton (0), "shown Preset List Actions")) << logAndOutput();
    const auto send = screens.sheetRow (1);
    ASSERT_TRUE (w.waitForColour (insideLeft (send), AppWindow::panelGrey)) << logAndOutput();
    const auto beforeSend = progressDialogMark();
    ASSERT_TRUE (w.clickAt (send.getCentre()));
    juce::MemoryBlock local;
    ASSERT_TRUE (bright.file.loadFileAsData (local));
    std::optional<std::string> sent;
    const auto received = [&]
    {
        sent = instrumentFileOf (contents.files, bright.uuid);
        const auto bytes = sent.has_value() ? contents.files.getFile (drumFolder, *sent) : std::nullopt;
        return bytes.has_value() && juce::MemoryBlock (bytes->data(), bytes->size()) == local;
    };
    ASSERT_TRUE (MessageLoopWait::until (received, 30000)) << logAndOutput();
    // The send's own dialog, then the one that the listing after it brings.
    ASSERT_TRUE (waitForProgressDialogs (beforeSend, 2)) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (
        [&] (const juce::Image& image) { return showsInstrumentMark (image, page.covers[0]); }, "sent"))
        << logAndOutput();

    // "Delete" (the sheet of the preset whose two copies are equal) and the
    // dialog's DELETE: gone from this computer, from the instrument, from
    // the saved index and from the page.
    deleteThroughSheet (screens, screens.tileMoreButton (0), "sheet-on-both");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! bright.file.exists(); }, 30000)) << logAndOutput();
    EXPECT_TRUE (
        MessageLoopWait::until ([&] { return ! contents.files.getFile (drumFolder, *sent).has_value(); }, 30000))
        << logAndOutput();
    const auto settings = lumoFolder.getChildFile ("app.properties");
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return ! RunningApp::readText (settings).contains (bright.uuid.toString()); }, 30000));
    const auto searchShown = colourAt (insideLeft (screens.searchBox()), AppWindow::panelGrey);
    const auto empty = page.showing (0, 0);
    EXPECT_TRUE (
        w.waitForPicture ([&] (const juce::Image& image) { return searchShown (image) && empty (image); }, "deleted"))
        << logAndOutput();
    app->quit();
}

TEST_F (PresetsEndToEnd, TheGridKeepsWhereItIsScrolledToThroughASaveAndADelete)
{
    const LibraryContents contents (instrument, lumoFolder);
    ASSERT_TRUE (contents.amber.written && contents.bright.written);
    // Enough presets of the user's that the grid scrolls; by name they come first.
    std::vector<std::unique_ptr<LocalPreset>> fillers;
    for (int i = 0; i < 30; ++i)
    {
        fillers.push_back (
            std::make_unique<LocalPreset> (lumoFolder, "Aa Filler " + juce::String (i).paddedLeft ('0', 2)));
        ASSERT_TRUE (fillers.back()->written);
    }
    const auto filler = [&] (const juce::String& name) -> const LocalPreset*
    {
        for (const auto& f : fillers)
            if (f->name == name)
                return f.get();
        return nullptr;
    };
    const StopAppFirst stopAppFirst { app };

    startAtHome ("app-presets-scroll");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    PresetScreens screens (w.bounds, *fillers.front());
    DrumPage page (w, screens);
    ASSERT_TRUE (waitUntilSynchronised()) << logAndOutput();
    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    // The fillers, the user's two, the two factory kits and the instrument's two.
    const int all = (int) fillers.size() + 6;
    ASSERT_TRUE (MessageLoopWait::until ([&] { return lastListPlace (drumGrid).first == all; }, 30000))
        << logAndOutput();

    // Presets that arrive while the page is open go after its tiles; a
    // search and its clearing lay the grid out again in the library's order.
    const auto searchBox = screens.searchBox().getCentre();
    ASSERT_TRUE (w.clickAt (screens.searchButton()));
    ASSERT_TRUE (stepAndWaitFor ([&] { return search (w, searchBox, "Aa"); },
                                 "filter \"Aa\" shows " + juce::String (fillers.size()) + ":"))
        << logAndOutput();
    ASSERT_TRUE (
        stepAndWaitFor ([&] { return search (w, searchBox, {}); }, "filter \"\" shows " + juce::String (all) + ":"))
        << logAndOutput();
    const auto shown = shownAfterLastSearch();

    // One turn of the wheel over the grid scrolls it down, less than a row.
    ASSERT_TRUE (turnWheelOnceOver (drumGrid)) << logAndOutput();
    const auto scrolled = lastListPlace (drumGrid).second;
    ASSERT_GT (scrolled, 0) << logAndOutput();
    ASSERT_LT (scrolled, LibraryTileGrid::tileHeight) << logAndOutput();
    const auto placeLines = countInLog (drumGrid + " shows");
    const std::pair<int, int> place { all, scrolled };

    // The two first tiles of the second row, where the grid is scrolled to.
    const auto perRow = (int) std::count_if (page.covers.begin(), page.covers.end(),
                                             [&] (const auto& cover) { return cover.getY() == page.covers[0].getY(); });
    const auto* renamed = filler (shown[perRow + 1]);
    const auto* deleted = filler (shown[perRow]);
    ASSERT_TRUE (renamed != nullptr && deleted != nullptr) << shown.joinIntoString (", ");

    // A new title saved from the editor: the grid stays where it was.
    saveNewTitle (screens, page, screens.tileMoreButton (perRow + 1).translated (0, -scrolled), renamed->name.length(),
                  renamed->name + " Saved");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return renamed->file.loadFileAsString().contains ("name=\"" + renamed->name + " Saved\""); }, 30000))
        << logAndOutput();
    EXPECT_EQ (lastListPlace (drumGrid), place) << logAndOutput();
    EXPECT_EQ (countInLog (drumGrid + " shows"), placeLines) << logAndOutput();

    // A delete: the grid shows one tile less and stays where it was.
    const auto oneLess = drumGrid + " shows " + juce::String (all - 1) + " at";
    const int saidBefore = countInLog (oneLess);
    deleteThroughSheet (screens, screens.tileMoreButton (perRow).translated (0, -scrolled), "delete-sheet");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (waitForLogCount (oneLess, saidBefore + 1)) << logAndOutput();
    ASSERT_TRUE (waitForLog ("gone back from Delete Dialog")) << logAndOutput();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return ! deleted->file.exists(); }, 30000)) << logAndOutput();
    EXPECT_EQ (lastListPlace (drumGrid).second, scrolled) << logAndOutput();
    // Only the new count was said since the wheel: the grid never moved.
    EXPECT_EQ (countInLog (drumGrid + " shows"), placeLines + 1) << logAndOutput();
    w.grab ("scrolled-after-delete");
    app->quit();
}

namespace
{
/** The user's Images folder as an owner's disk can hold it, the cover the
    preset names in it or missing. */
struct ImagesShape
{
    const char* name;
    std::function<bool (const juce::File& images)> make;
};

const ImagesShape imagesShapes[] = {
    { "LinksBackToTheFolder",
      [] (const juce::File& images)
      {
          return OtherEntryKind::link (images.getChildFile ("a"), ".") &&
                 OtherEntryKind::link (images.getChildFile ("b"), ".");
      } },
    { "PngOfAMillionPixelsASide",
      [] (const juce::File& images)
      {
          return CraftedPictures::write (images.getChildFile ("Cover.png"),
                                         CraftedPictures::png (1000000, 1000000, 4000001));
      } },
    // About 2 MB of blank rows.
    { "PngOfTwentyThousandPixelsASide",
      [] (const juce::File& images)
      {
          return CraftedPictures::write (images.getChildFile ("Cover.png"),
                                         CraftedPictures::png (20000, 20000, (size_t) 20000 * 80001));
      } },
};

/** What the process's status and its first thread's times say. */
struct ProcessFigures
{
    explicit ProcessFigures (int pid)
    {
        const auto folder = juce::File ("/proc/" + juce::String (pid));
        for (const auto& line : juce::StringArray::fromLines (RunningApp::readText (folder.getChildFile ("status"))))
            if (line.startsWith ("VmRSS:"))
                residentKb = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        // Past the name in parentheses: state is field 3, user and system time 14 and 15.
        const auto stat = RunningApp::readText (folder.getChildFile ("task/" + juce::String (pid) + "/stat"));
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 13)
            threadTicks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    }

    juce::int64 residentKb = -1, threadTicks = -1;
};

void PrintTo (const ImagesShape& shape, std::ostream* out)
{
    *out << shape.name;
}

struct CoverPictures : PresetsEndToEnd, ::testing::WithParamInterface<ImagesShape>
{
};
} // namespace

// The viewer opened by a click on the cover of a tile whose picture is
// missing from a folder that links back to itself, or is far larger than any
// cover: the app stays alive, its message thread idle, its memory small.
TEST_P (CoverPictures, TheAppStaysAliveIdleAndSmall)
{
    const auto images = lumoFolder.getSiblingFile ("Common/Images");
    ASSERT_TRUE (images.createDirectory().wasOk());
    ASSERT_TRUE (GetParam().make (images));
    const LocalPreset preset (lumoFolder, "Cover Kit");
    ASSERT_TRUE (preset.written);
    PresetEntry entry (LumoMode::Drums);
    ASSERT_TRUE (entry.loadFromDisk (preset.file).wasOk());
    entry.setCoverImage ("Cover.png");
    ASSERT_TRUE (entry.saveToDisk (preset.file).wasOk());
    const StopAppFirst stopAppFirst { app };

    startOnPage ("app-cover-pictures", 0);
    if (HasFatalFailure())
        return;
    // The page narrowed to the preset by a search for its name.
    PresetScreens screens (window->bounds, preset);
    const auto cover = screens.tileCover (0);
    ASSERT_TRUE (waitForLog ("nuvrapreset files")) << logAndOutput();
    ASSERT_TRUE (window->clickAt (screens.searchButton()));
    ASSERT_TRUE (stepAndWaitFor ([&] { return search (*window, screens.searchBox().getCentre(), "Cover"); },
                                 "filter \"Cover\" shows 1: Cover Kit"))
        << logAndOutput();
    ASSERT_TRUE (window->waitForPicture (
        [&] (const juce::Image& image) { return ShownTiles (image, { cover }).tiles == 1; }, "tiles"))
        << logAndOutput();
    ASSERT_TRUE (clickAndWaitFor (cover.getCentre(), "shown " + MetadataContentBase::viewerViewName)) << logAndOutput();

    // A second to settle, then a second measured.
    const auto ticksPerSecond = (juce::int64)::sysconf (_SC_CLK_TCK);
    juce::Thread::sleep (1000);
    const ProcessFigures before (app->pid);
    juce::Thread::sleep (1000);
    const ProcessFigures after (app->pid);
    ASSERT_EQ (::waitpid (app->pid, &app->status, WNOHANG), 0) << logAndOutput();
    ASSERT_GE (before.threadTicks, 0);
    EXPECT_LT ((after.threadTicks - before.threadTicks) * 4, ticksPerSecond) << "more than a quarter of a core";
    // A sanitized app holds its shadow memory too; a decoded 20,000-pixel
    // picture would still be far beyond either bound.
    EXPECT_LT (after.residentKb, (sanitizedBuild ? 600 : 200) * 1024);
    std::cout << GetParam().name << ": message thread "
              << (after.threadTicks - before.threadTicks) * 1000 / ticksPerSecond << " ms of 1000, resident "
              << after.residentKb / 1024 << " MB" << std::endl;
    app->quit();
}

INSTANTIATE_TEST_SUITE_P (ImagesShapes, CoverPictures, ::testing::ValuesIn (imagesShapes),
                          [] (const auto& info) { return std::string (info.param.name); });
