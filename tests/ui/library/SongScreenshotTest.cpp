/*
 * Renders the song screens in a real X window and saves a PNG of each for people to look at. The
 * single test fills the library, then walks from the song list through the sheet, the questions
 * and the share dialog to the device songs. Apart from the set-up checks, the one thing it
 * verifies is the highlight colour in the first picture.
 */
#include "device/state/LumoLoopData.h"
#include "support/LibraryTestSupport.h"
#include "support/SongTestSupport.h"
#include "support/X11TestDisplay.h"
#include "ui/library/OverwriteSongDialogContext.h"
#include "ui/library/SongEntryContext.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace SongTestSupport;

namespace
{
struct SongShots : SongScreens
{
    // The controller becomes a desktop window of its own, so screen positions can be asked for
    // later. The destructor takes it down before the base class destroys the controller.
    SongShots()
    {
        controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        controller.setVisible (true);
    }

    ~SongShots() { controller.removeFromDesktop(); }

    // Settles first so that no half-finished transition is drawn. At scale 1.0 one image pixel is
    // one component unit, which the colour check relies on.
    juce::Image shoot (const juce::String& name)
    {
        settle();
        auto image = controller.createComponentSnapshot (controller.getLocalBounds(), true, 1.0f);
        // Two levels up from the executable: out/bin/tests writes to out/screenshots/songs.
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory()
                                .getParentDirectory()
                                .getChildFile ("screenshots/songs");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // A JUCE file stream appends to an existing file, so an old picture would stay at the
        // front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << "Screenshot: " << file.getFullPathName() << std::endl;
        return image;
    }
};
} // namespace

TEST (SongScreenshots, SongScreenSheetQuestionsShareSongAndDeviceSongs)
{
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();
    SongShots f;

    juce::ValueTree shown;
    // "Late Train" is there twice so that one name on the instrument highlights two rows.
    for (auto [name, readOnly] : { std::pair<const char*, bool> { "Morning Loop", false },
                                   { "Late Train", false },
                                   { "Bassline Study", true },
                                   { "Four Parts", false },
                                   { "Late Train", false } })
    {
        auto song = f.addSong (makeSong (name, readOnly), true, juce::String (name) == "Late Train");
        // Keeps the first song, "Morning Loop", for the share dialog.
        if (! shown.isValid())
            shown = song;
    }
    f.device.runtime.appendChild (makeSong ("Late Train"), nullptr);
    // Four bars of drums, so Share Song shows a length.
    SongEntry (shown)
        .getMode (LumoMode::Drums)
        .getChildWithName (LumoLoopData::LoopDataId)
        .setProperty (LumoLoopData::NBarsPropertyId, 4, nullptr);

    f.controller.navigateHome (SongLibraryView::BrenvikViewName);
    const auto screen = f.shoot ("songs");
    auto* view = dynamic_cast<SongLibraryView*> (f.controller.getTopView());
    ASSERT_NE (view, nullptr);
    // Both rows of the instrument's song are filled blue at their right end.
    auto* highlighted = view->libraryTileList.getTileForShownEntry (2);
    ASSERT_NE (highlighted, nullptr);
    // Turns the tile's screen position into one inside the picture. With the tile at (110, 260)
    // and the window at (100, 100) the difference is (10, 160), and the sampled pixel is (410,
    // 165).
    const auto spot = highlighted->getScreenPosition() - f.controller.getScreenPosition() + juce::Point<int> (400, 5);
    EXPECT_EQ (screen.getPixelAt (spot.x, spot.y), juce::Colour (0xff1ebeff));

    f.open (SongLibraryTileListActionsDialog::BrenvikViewName, f.device.songs.valueTree.getChild (1));
    f.shoot ("song-actions");
    // Back to the list, so the next dialog is drawn over it and not over this sheet.
    f.controller.goBack (false);

    f.open (NewSongDialog::BrenvikViewName, makeSong ("New Song"));
    f.shoot ("new-song");
    f.controller.goBack (false);

    {
        BrenvikViewProperties properties (OverwriteSongDialog::BrenvikViewName, TransitionProperty::easeBottom, true);
        OverwriteSongDialogContext context;
        context.wrapOrCreate (properties.valueTree);
        context.setSongName ("Morning Loop");
        // One empty function serves both buttons. Its entry has to outlive shoot(), which settles
        // the navigation.
        const CallableRegistry::Entry nothing ([] {});
        context.setOverwriteFunction (nothing);
        context.setCancelFunction (nothing);
        f.controller.navigateTo (properties.valueTree);
        f.shoot ("overwrite-song");
        f.controller.goBack (false);
    }

    f.controller.navigateTo (SongEntryContext::getKvpWithSongEntryContext (ShareDialog::BrenvikViewName, uuidOf (shown),
                                                                           shown, NavigateOutProperty::goBackOnce));
    f.shoot ("share-song");
    f.controller.goBack (false);

    f.controller.navigateTo (BrenvikViewProperties (DeviceSongsView::BrenvikViewName).valueTree);
    f.shoot ("device-songs");
}
