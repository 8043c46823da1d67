#include "RunningApp.h"
#include "support/InstrumentAnswers.h"
#include "support/SimulatedSerialInstrument.h"
#include "ui/home/SliderView.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

/** build/screenshots/home-play, found from the application's build folder. */
juce::File pictureFolder()
{
    auto folder = juce::File (LUMO2_APP_PATH).getParentDirectory();
    while (! folder.getChildFile ("CMakeCache.txt").existsAsFile() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    return folder.getChildFile ("screenshots/home-play");
}

const juce::Colour selectedBlue (0xff1ebeff), panelGrey (0xff323232);

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
               + std::abs (a.getBlue() - b.getBlue())
           <= tolerance;
}

/** The home screen of the running application, clicked where the slider's
    own layout puts its tabs for the window's size. */
struct HomeWindow
{
    HomeWindow (const juce::File& homeFolder, int appPid) : home (homeFolder), pid (appPid) {}

    bool find()
    {
        return MessageLoopWait::until (
            [&]
            {
                window = X11TestDisplay::findWindow ("Lumo 2", pid);
                return window != 0 && X11TestDisplay::getWindowArea (window, area) && grab().isValid();
            },
            60000);
    }

    juce::Image grab (const juce::String& name = {})
    {
        const auto dump = home.getChildFile ("home.xwd");
        const auto png = name.isNotEmpty() ? pictureFolder().getChildFile (name + ".png") : home.getChildFile ("home.png");
        png.getParentDirectory().createDirectory();
        png.deleteFile();
        X11TestDisplay::raise (window);
        if (! run ({ "xwd", "-silent", "-id", juce::String (window), "-out", dump.getFullPathName() })
            || ! run ({ "convert", "xwd:" + dump.getFullPathName(), "png:" + png.getFullPathName() }))
            return {};
        if (name.isNotEmpty())
            std::cout << "Screenshot: " << png.getFullPathName() << std::endl;
        return juce::ImageFileFormat::loadFrom (png);
    }

    juce::Rectangle<int> tab (int index, int pageShown) const
    {
        const auto bar = SliderView::tabBarBoundsFor (area.getWidth(), area.getHeight(), pageShown);
        return { bar.getX() + 100 * index, bar.getY(), 100, bar.getHeight() };
    }

    static bool shows (const juce::Image& image, juce::Rectangle<int> where, juce::Colour colour, int tolerance)
    {
        for (int y = where.getY(); y < where.getBottom(); ++y)
            for (int x = where.getX(); x < where.getRight(); ++x)
                if (near (image.getPixelAt (x, y), colour, tolerance))
                    return true;
        return false;
    }

    /** Waits until only the tab of the page is lit, and the picture has stopped moving. */
    bool waitForPage (int page)
    {
        juce::Image last;
        return MessageLoopWait::until (
            [&]
            {
                const auto image = grab();
                if (! image.isValid())
                    return false;
                // The bar rests with the page's tab centred (so the lit tab
                // alone cannot tell the pages apart): its pill ends where
                // the page's layout puts them, and only that tab is lit.
                const auto bar = SliderView::tabBarBoundsFor (area.getWidth(), area.getHeight(), page);
                const int y = bar.getCentreY();
                const auto grey = [&image, y] (int x) { return near (image.getPixelAt (x, y), panelGrey, 12); };
                if (! grey (bar.getX() + 8) || grey (bar.getX() - 8) || ! grey (bar.getRight() - 8)
                    || grey (bar.getRight() + 8))
                    return false;
                for (int i = 0; i < 3; ++i)
                    if (shows (image, tab (i, page), selectedBlue, 30) != (i == page))
                        return false;
                const bool still = last.isValid() && last.getWidth() == image.getWidth()
                                   && shows (image, { 0, 0, 1, 1 }, last.getPixelAt (0, 0), 0)
                                   && near (image.getPixelAt (area.getWidth() / 2, area.getHeight() / 3),
                                            last.getPixelAt (area.getWidth() / 2, area.getHeight() / 3), 0);
                last = image;
                return still;
            },
            30000);
    }

    bool clickTab (int index, int pageShown)
    {
        const auto centre = tab (index, pageShown).getCentre();
        return X11TestDisplay::clickAt (window, centre.x, centre.y);
    }

    const juce::File home;
    const int pid;
    unsigned long window = 0;
    juce::Rectangle<int> area;
};
} // namespace

using HomeEndToEnd = AppEndToEndTest;

TEST_F (HomeEndToEnd, ConnectedTheAppLandsOnPlayAndTheTabsSwitchPages)
{
    SimulatedSerialInstrument instrument;
    ASSERT_TRUE (instrument.isReady());
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    answerPollsAndConnectionRequests (instrument);
    const auto devices = home.getChildFile ("devices");
    ASSERT_TRUE (devices.createDirectory());
    ASSERT_TRUE (instrument.createLink (devices, "ttyACM0").exists());

    RunningApp app (home, {}, { "LUMO2_SERIAL_DEVICE_FOLDER=" + devices.getFullPathName() });
    ASSERT_TRUE (app.started);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return readLog().contains ("navigating to Slider"); }, 60000))
        << logAndOutput();
    HomeWindow window (home, app.pid);
    ASSERT_TRUE (window.find()) << logAndOutput();

    // The splash takes the first click; the visualizers' edge ignores it.
    ASSERT_TRUE (X11TestDisplay::clickAt (window.window, 4, window.area.getHeight() / 2));
    ASSERT_TRUE (window.waitForPage (1)) << logAndOutput();
    window.grab ("app-play");

    ASSERT_TRUE (window.clickTab (0, 1));
    ASSERT_TRUE (window.waitForPage (0)) << logAndOutput();
    window.grab ("app-presets");

    ASSERT_TRUE (window.clickTab (1, 0));
    ASSERT_TRUE (window.waitForPage (1)) << logAndOutput();

    // The instrument's name opens the settings row over the part buttons.
    ASSERT_TRUE (X11TestDisplay::clickAt (window.window, 24, 28));
    // Right of the part buttons only the row can be grey.
    const juce::Rectangle<int> rowMiddle (window.area.getWidth() - 80, 56 + 20, 20, 10);
    EXPECT_TRUE (MessageLoopWait::until (
        [&]
        {
            const auto image = window.grab();
            return image.isValid() && HomeWindow::shows (image, rowMiddle, panelGrey, 6);
        },
        20000))
        << logAndOutput();
    window.grab ("app-play-settings-row");

    ASSERT_TRUE (window.clickTab (2, 1));
    ASSERT_TRUE (window.waitForPage (2)) << logAndOutput();
    window.grab ("app-sample");
    app.quit();
}
