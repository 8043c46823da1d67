#pragma once

#include "support/MessageLoopWait.h"
#include "support/ScreenshotFile.h"
#include "support/X11TestDisplay.h"
#include "ui/home/SliderView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

/** A window of the running application on the test display (its main
    window "Lumo 2" unless told another title): grabbed as a
    picture (xwd and convert), clicked and typed into with XTEST at the
    places the views' own layout gives for the window's size. Pictures that
    are named are kept as build/screenshots/<area>/<name>.png. */
class AppWindow
{
public:
    AppWindow (const juce::File& homeFolder, int appPid, juce::String pictureArea, juce::String windowTitle = "Lumo 2")
        : home (homeFolder), pid (appPid), area (std::move (pictureArea)), title (std::move (windowTitle))
    {
    }

    /** Waits for the application's window of the title, at least that wide
        (a window that opens small and then takes its size has been laid out
        at that size by then), and for its first picture (it has been mapped). */
    bool find (int timeoutMs = 60000, int minimumWidth = 0)
    {
        return MessageLoopWait::until (
            [&]
            {
                window = X11TestDisplay::findWindow (title, pid);
                return window != 0 && X11TestDisplay::getWindowArea (window, bounds) &&
                       bounds.getWidth() >= minimumWidth && grab().isValid();
            },
            timeoutMs);
    }

    /** The window's picture now; kept under the build folder when named. */
    juce::Image grab (const juce::String& name = {})
    {
        const auto dump = home.getChildFile ("window.xwd");
        const auto png = home.getChildFile ("window.png");
        png.deleteFile();
        X11TestDisplay::raise (window);
        if (! runTool ({ "xwd", "-silent", "-id", juce::String (window), "-out", dump.getFullPathName() }) ||
            ! runTool ({ "convert", "xwd:" + dump.getFullPathName(), "png:" + png.getFullPathName() }))
            return {};
        const auto image = juce::ImageFileFormat::loadFrom (png);
        if (name.isNotEmpty())
            keep (image, name);
        return image;
    }

    /** Keeps the picture as build/screenshots/<area>/<name>.png. */
    void keep (const juce::Image& image, const juce::String& name) const
    {
        const auto png = ScreenshotFile::folder (area).getChildFile (name + ".png");
        png.getParentDirectory().createDirectory();
        png.deleteFile();
        juce::PNGImageFormat format;
        juce::FileOutputStream out (png);
        if (out.openedOk() && format.writeImageToStream (image, out))
            std::cout << "Screenshot: " << png.getFullPathName() << std::endl;
    }

    bool clickAt (juce::Point<int> point) { return X11TestDisplay::clickAt (window, point.x, point.y); }
    bool typeText (const juce::String& text) { return X11TestDisplay::typeText (window, text); }
    bool pressKey (const juce::String& keyName) { return X11TestDisplay::pressKey (window, keyName); }

    /** Waits until the window's picture passes the check (the application
        paints what it has laid out a moment later) and keeps the picture that
        passed as lastPassed and under the name, when one is given. Called once the
        application has said that what the check looks at has settled. */
    bool waitForPicture (const std::function<bool (const juce::Image&)>& check, const juce::String& name = {},
                         int timeoutMs = 30000)
    {
        const bool shown = MessageLoopWait::until (
            [&]
            {
                const auto image = grab();
                if (! image.isValid() || ! check (image))
                    return false;
                lastPassed = image;
                return true;
            },
            timeoutMs);
        if (shown && name.isNotEmpty())
            keep (lastPassed, name);
        return shown;
    }

    /** Waits until the window shows the colour at the point. */
    bool waitForColour (juce::Point<int> point, juce::Colour colour, const juce::String& name = {})
    {
        return waitForPicture ([point, colour] (const juce::Image& image)
                               { return near (image.getPixelAt (point.x, point.y), colour, 18); },
                               name);
    }

    /** Clicks the middle of the part of View that part gives, with View
        built by make and laid out at the window's size: the page shown
        fills the window. */
    template <typename View>
    bool clickOnPart (const std::function<std::unique_ptr<View>()>& make,
                      const std::function<juce::Component&(View&)>& part)
    {
        return clickAt (partOf<View> (make, part).getCentre());
    }

    /** Where that part of View is, built and laid out as for clickOnPart. */
    template <typename View>
    juce::Rectangle<int> partOf (const std::function<std::unique_ptr<View>()>& make,
                                 const std::function<juce::Component&(View&)>& part)
    {
        auto view = make();
        view->setSize (bounds.getWidth(), bounds.getHeight());
        auto& component = part (*view);
        return view->getLocalArea (&component, component.getLocalBounds());
    }

    // The home screen's tab bar ("PRESETS", "PLAY", "SAMPLE").

    /** Where the tab of the page index is while the page pageShown is shown. */
    juce::Rectangle<int> tab (int index, int pageShown) const
    {
        const auto bar = SliderView::tabBarBoundsFor (bounds.getWidth(), bounds.getHeight(), pageShown);
        return { bar.getX() + 100 * index, bar.getY(), 100, bar.getHeight() };
    }

    bool clickTab (int index, int pageShown) { return clickAt (tab (index, pageShown).getCentre()); }

    /** The check that the tab bar lights the tab of the page, and only that one. */
    std::function<bool (const juce::Image&)> tabLit (int page) const
    {
        return [this, page] (const juce::Image& image)
        {
            for (int i = 0; i < 3; ++i)
                if (shows (image, tab (i, page), selectedBlue, 30) != (i == page))
                    return false;
            return true;
        };
    }

    static bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                   std::abs (a.getBlue() - b.getBlue()) <=
               tolerance;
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

    /** The width the framework gives its own file chooser (without a
        preview); it opens narrower and then takes it. */
    static constexpr int chooserWidth = 600;

    inline static const juce::Colour selectedBlue { 0xff1ebeff }, panelGrey { 0xff323232 };

    const juce::File home;
    const int pid;
    const juce::String area, title;
    unsigned long window = 0;
    juce::Rectangle<int> bounds;
    juce::Image lastPassed;

private:

    static bool runTool (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    }

    JUCE_DECLARE_NON_COPYABLE (AppWindow)
};
