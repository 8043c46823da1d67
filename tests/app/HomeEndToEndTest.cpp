#include "AppEndToEnd.h"

#include <gtest/gtest.h>

TEST_F (AppEndToEnd, ConnectedTheAppLandsOnPlayAndTheTabsSwitchPages)
{
    startAtHome ("home-play");
    if (HasFatalFailure())
        return;
    auto& w = *window;
    w.grab ("app-play");

    ASSERT_TRUE (w.clickTab (0, 1));
    ASSERT_TRUE (w.waitForPage (0)) << logAndOutput();
    w.grab ("app-presets");

    ASSERT_TRUE (w.clickTab (1, 0));
    ASSERT_TRUE (w.waitForPage (1)) << logAndOutput();

    // The instrument's name opens the settings row over the part buttons.
    ASSERT_TRUE (w.clickAt ({ 24, 28 }));
    // Right of the part buttons only the row can be grey.
    const juce::Rectangle<int> rowMiddle (w.bounds.getWidth() - 80, 56 + 20, 20, 10);
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return AppWindow::shows (image, rowMiddle, AppWindow::panelGrey, 6); }))
        << logAndOutput();
    w.grab ("app-play-settings-row");

    ASSERT_TRUE (w.clickTab (2, 1));
    ASSERT_TRUE (w.waitForPage (2)) << logAndOutput();
    w.grab ("app-sample");
    app->quit();
}
