/*
 * Writes directory listings into a device tree and checks how the status bar announces them. Each
 * listing shows the bar with a text derived from the path, and the bar hides itself again once
 * listings have stopped for a while. A listing written on the message thread shows at once; one
 * written by another thread is posted and shown when messages run. The tests pump the message loop
 * to let posted updates and timers through.
 */
#include "ui/framework/StatusBar.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A device tree whose listing properties the test writes as the link does:
    the path first, then the data, both announced even when unchanged. */
struct StatusBarTest : ::testing::Test
{
    void SetUp() override { link.wrapOrCreate (runtimeDeviceTree); }

    void listed (const juce::String& path)
    {
        // ValueTree stays silent when a value does not change, and the data below is the same text
        // each time. Without this scope a repeated listing would go unannounced.
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (link);
        link.setValue (path, LumoDeviceProperties::FileListDirectoryPathPropertyId, false);
        link.setValue (juce::String ("x  FILE 1\r\n"), LumoDeviceProperties::FileListDirectoryDataPropertyId, false);
    }

    juce::ValueTree runtimeDeviceTree { "PavonaType" };
    LumoDeviceProperties link { LumoDeviceProperties::LumoDevicePropertiesId };
};

/** When the bar was first hidden. */
struct HideWatch : juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& c) override
    {
        // Only the first hide is recorded, with 0 meaning not yet. Taking the time inside the
        // callback keeps the polling interval of the wait out of the measurement.
        if (! c.isVisible() && hiddenAt == 0)
            hiddenAt = juce::Time::getMillisecondCounterHiRes();
    }
    double hiddenAt = 0;
};
} // namespace

TEST_F (StatusBarTest, NamesTheKindOfFolderBeingListed)
{
    StatusBar bar (runtimeDeviceTree, {});
    bar.setSize (300, 24);
    EXPECT_EQ (bar.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 300, 24));

    const struct
    {
        const char* path;
        // Presets show the second path part, with empty brackets if there is none. SamplePools
        // show the third, so "/SamplePools/User/Kit1/Deeper" gives "Kit1" and "/SamplePools/User"
        // gives no brackets. An unknown folder or a missing leading slash leaves only the prefix.
        const char* text;
    } rows[] = {
        { "/Songs", "Scanning Lumo 2: Songs" },
        { "/Presets/Bass", "Scanning Lumo 2: Presets (Bass)" },
        { "/Presets/Drum", "Scanning Lumo 2: Presets (Drum)" },
        { "/Presets/", "Scanning Lumo 2: Presets ()" },
        { "/Presets", "Scanning Lumo 2: Presets ()" },
        { "/SamplePools", "Scanning Lumo 2: Samples" },
        { "/SamplePools/User", "Scanning Lumo 2: Samples" },
        { "/SamplePools/User/", "Scanning Lumo 2: Samples" },
        { "/SamplePools/User/Kit1", "Scanning Lumo 2: Samples (Kit1)" },
        { "/SamplePools/User/Kit1/Deeper", "Scanning Lumo 2: Samples (Kit1)" },
        { "", "Scanning Lumo 2: " },
        { "Songs", "Scanning Lumo 2: " },
        { "/Other", "Scanning Lumo 2: " },
    };
    for (const auto& row : rows)
    {
        // Hidden before each row, so the visibility check proves that this listing brought the bar
        // back.
        bar.setVisible (false);
        listed (row.path);
        EXPECT_TRUE (bar.isVisible()) << row.path;
        EXPECT_EQ (bar.getLabel().getText(), row.text) << row.path;
    }
    EXPECT_EQ (bar.getLabel().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (bar.getLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    bool clicks = true, childClicks = true;
    bar.getLabel().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
}

TEST_F (StatusBarTest, HidesFiveSecondsAfterTheLastListing)
{
    StatusBar bar (runtimeDeviceTree, {});
    HideWatch watch;
    bar.addComponentListener (&watch);

    listed ("/Songs");
    MessageLoopWait::pumpFor (3000);
    ASSERT_EQ (watch.hiddenAt, 0) << "hidden within 3 s of a listing";
    const auto second = juce::Time::getMillisecondCounterHiRes();
    // Arrives 3 s into the first 5 s period and must restart it. Otherwise the bar would hide
    // about 2 s from here and fail the lower bound below.
    listed ("/Presets/Lead");
    EXPECT_EQ (bar.getLabel().getText(), "Scanning Lumo 2: Presets (Lead)");

    ASSERT_TRUE (MessageLoopWait::until ([&] { return watch.hiddenAt != 0; }, 20000));
    // Never early, though the framework's timers may fire early; a loaded
    // machine makes it late.
    EXPECT_GE (watch.hiddenAt - second, (double) StatusBar::hideAfterMs);
    EXPECT_LT (watch.hiddenAt - second, StatusBar::hideAfterMs + 5000.0);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_TRUE (bar.getLabel().getText().isEmpty());
    // The watch is declared after the bar and so is destroyed first; the bar must not keep a
    // pointer to it.
    bar.removeComponentListener (&watch);
}

TEST_F (StatusBarTest, AListingFromAnotherThreadIsShownOnTheMessageThreadOrDroppedWithTheBar)
{
    // The message thread waits for the writer, so the tree is never touched
    // from two threads at once.
    const auto listedFromWorker = [this] (const juce::String& path)
    {
        std::thread writer ([this, path] { listed (path); });
        writer.join();
    };

    auto bar = std::make_unique<StatusBar> (runtimeDeviceTree, juce::ValueTree());
    bar->setVisible (false);
    listedFromWorker ("/Songs");
    EXPECT_FALSE (bar->isVisible()) << "shown on the message thread, not the writer's";
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_TRUE (bar->isVisible());
    EXPECT_EQ (bar->getLabel().getText(), "Scanning Lumo 2: Songs");

    listedFromWorker ("/Presets/Bass");
    // Destroyed before the message loop runs again, so the worker's update is still pending at
    // this point.
    bar.reset();
    // The update posted for the destroyed bar runs into nothing.
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
}
