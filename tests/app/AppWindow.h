#pragma once

#include "support/MessageLoopWait.h"
#include "support/ScreenshotFile.h"
#include "support/X11TestDisplay.h"
#include "ui/home/SliderView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

/** The running application's window on the test display: grabbed as a
    picture (xwd and convert), clicked and typed into with XTEST at the
    places the views' own layout gives for the window's size. Pictures that
    are named are kept as build/screenshots/<area>/<name>.png. */
class AppWindow
{
public:
    AppWindow (const juce::File& homeFolder, int appPid, juce::String pictureArea)
        : home (homeFolder), pid (appPid), area (std::move (pictureArea))
    {
    }

    /** Waits for the window titled "Lumo 2" of the application and its first picture. */
    bool find (int timeoutMs = 60000)
    {
        return MessageLoopWait::until (
            [&]
            {
                window = X11TestDisplay::findWindow ("Lumo 2", pid);
                return window != 0 && X11TestDisplay::getWindowArea (window, bounds) && grab().isValid();
            },
            timeoutMs);
    }

    /** The window's picture now; kept under the build folder when named. */
    juce::Image grab (const juce::String& name = {})
    {
        const auto dump = home.getChildFile ("window.xwd");
        const auto png = name.isNotEmpty() ? ScreenshotFile::folder (area).getChildFile (name + ".png")
                                           : home.getChildFile ("window.png");
        png.getParentDirectory().createDirectory();
        png.deleteFile();
        X11TestDisplay::raise (window);
        if (! runTool ({ "xwd", "-silent", "-id", juce::String (window), "-out", dump.getFullPathName() })
            || ! runTool ({ "convert", "xwd:" + dump.getFullPathName(), "png:" + png.getFullPathName() }))
            return {};
        if (name.isNotEmpty())
            std::cout << "Screenshot: " << png.getFullPathName() << std::endl;
        return juce::ImageFileFormat::loadFrom (png);
    }

    bool clickAt (juce::Point<int> point) { return X11TestDisplay::clickAt (window, point.x, point.y); }
    bool typeText (const juce::String& text) { return X11TestDisplay::typeText (window, text); }
    bool pressKey (const juce::String& keyName) { return X11TestDisplay::pressKey (window, keyName); }

    /** Waits until the picture passes the check. */
    bool waitForPicture (const std::function<bool (const juce::Image&)>& check, int timeoutMs = 20000)
    {
        return MessageLoopWait::until (
            [&]
            {
                const auto image = grab();
                return image.isValid() && check (image);
            },
            timeoutMs);
    }

    /** Waits until the window shows the colour at the point and at both side
        edges: a page sliding in or out has left by then. */
    bool waitForColour (juce::Point<int> point, juce::Colour colour, int timeoutMs = 20000)
    {
        return waitForPicture (
            [&] (const juce::Image& image)
            {
                return near (image.getPixelAt (point.x, point.y), colour, 18)
                       && near (image.getPixelAt (4, point.y), colour, 18)
                       && near (image.getPixelAt (image.getWidth() - 5, point.y), colour, 18);
            },
            timeoutMs);
    }

    /** Waits until the window shows neither colour at the point (a view with
        no colour of its own to wait for). */
    bool waitForNeither (juce::Point<int> point, juce::Colour one, juce::Colour other, int timeoutMs = 20000)
    {
        return waitForPicture (
            [&] (const juce::Image& image)
            {
                const auto pixel = image.getPixelAt (point.x, point.y);
                return ! near (pixel, one, 18) && ! near (pixel, other, 18);
            },
            timeoutMs);
    }

    /** Clicks the middle of the part of View that part gives, with View
        built by make and laid out at the window's size: the page shown
        fills the window. */
    template <typename View>
    bool clickOnPart (const std::function<std::unique_ptr<View>()>& make,
                      const std::function<juce::Component& (View&)>& part)
    {
        auto view = make();
        view->setSize (bounds.getWidth(), bounds.getHeight());
        auto& component = part (*view);
        const auto centre = view->getLocalPoint (&component, component.getLocalBounds().getCentre());
        return clickAt (centre);
    }

    // The home screen's tab bar ("PRESETS", "PLAY", "SAMPLE").

    /** Where the tab of the page index is while the page pageShown is shown. */
    juce::Rectangle<int> tab (int index, int pageShown) const
    {
        const auto bar = SliderView::tabBarBoundsFor (bounds.getWidth(), bounds.getHeight(), pageShown);
        return { bar.getX() + 100 * index, bar.getY(), 100, bar.getHeight() };
    }

    bool clickTab (int index, int pageShown) { return clickAt (tab (index, pageShown).getCentre()); }

    /** Waits until only the tab of the page is lit and the picture has
        stopped moving. */
    bool waitForPage (int page, int timeoutMs = 30000)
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
                const auto bar = SliderView::tabBarBoundsFor (bounds.getWidth(), bounds.getHeight(), page);
                const int y = bar.getCentreY();
                const auto grey = [&image, y] (int x) { return near (image.getPixelAt (x, y), panelGrey, 12); };
                if (! grey (bar.getX() + 8) || grey (bar.getX() - 8) || ! grey (bar.getRight() - 8)
                    || grey (bar.getRight() + 8))
                    return false;
                for (int i = 0; i < 3; ++i)
                    if (shows (image, tab (i, page), selectedBlue, 30) != (i == page))
                        return false;
                // The bar can rest before the page has slid in: the page's
                // top band (its title and controls, nothing animated) must
                // also be the same in two pictures in a row.
                const bool still = last.isValid() && last.getWidth() == image.getWidth()
                                   && last.getHeight() == image.getHeight()
                                   && sameBand (image, last, bounds.getHeight() / 6);
                last = image;
                return still;
            },
            timeoutMs);
    }

    static bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                   + std::abs (a.getBlue() - b.getBlue())
               <= tolerance;
    }

    /** True when the rows above height are the same in both pictures. */
    static bool sameBand (const juce::Image& a, const juce::Image& b, int height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < a.getWidth(); x += 2)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** True when some pixel of the area is within tolerance of the colour. */
    static bool shows (const juce::Image& image, juce::Rectangle<int> where, juce::Colour colour, int tolerance)
    {
        for (int y = where.getY(); y < where.getBottom(); ++y)
            for (int x = where.getX(); x < where.getRight(); ++x)
                if (near (image.getPixelAt (x, y), colour, tolerance))
                    return true;
        return false;
    }

    inline static const juce::Colour selectedBlue { 0xff1ebeff }, panelGrey { 0xff323232 };

    const juce::File home;
    const int pid;
    const juce::String area;
    unsigned long window = 0;
    juce::Rectangle<int> bounds;

private:
    static bool runTool (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    }

    JUCE_DECLARE_NON_COPYABLE (AppWindow)
};
