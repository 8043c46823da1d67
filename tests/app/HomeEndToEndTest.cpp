#include "AppEndToEnd.h"

#include <gtest/gtest.h>

TEST_F (AppEndToEnd, ConnectedTheAppLandsOnPlayAndTheTabsSwitchPages)
{
    startAtHome ("home-play");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    EXPECT_TRUE (w.waitForPicture (w.tabLit (1), "app-play"));

    ASSERT_TRUE (showPage (0, 1)) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (w.tabLit (0), "app-presets"));
    ASSERT_TRUE (showPage (1, 0)) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (w.tabLit (1)));

    // The instrument's name opens the settings row over the part buttons.
    ASSERT_TRUE (openSettingsRow()) << logAndOutput();
    // Right of the part buttons only the row can be grey.
    const juce::Rectangle<int> rowMiddle (w.bounds.getWidth() - 80, 56 + 20, 20, 10);
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return AppWindow::shows (image, rowMiddle, AppWindow::panelGrey, 6); },
                                   "app-play-settings-row"))
        << logAndOutput();

    ASSERT_TRUE (showPage (2, 1)) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (w.tabLit (2), "app-sample"));
    app->quit();
}
