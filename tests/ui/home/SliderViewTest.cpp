/*
 * Tests the three-page slider: its layout, page creation, tab bar, slide animation, the sync
 * dialog raised by folder listings, and the firmware announcement made once per run. Most tests
 * install the slider as the home view of a PlayRig, while two build the slider or its tab bar
 * directly. Real time is kept out of the results: slides advance by stepFrame() under manual frame
 * stepping, and the sync test supplies its own clock and calls the timer callback itself. Clicks
 * and posts from other threads arrive through the message loop, which has to run before their
 * effects are checked.
 */
#include "PlayPageTestSupport.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/home/SampleView.h"
#include "ui/library/PresetLibraryView.h"

#include <gtest/gtest.h>

#include <thread>

using namespace PlayPageTestSupport;
using Rect = juce::Rectangle<int>;

namespace
{
/** Writes a folder listing as the link's threads do: from a worker thread,
    through the poster, and waits until the message thread has taken it. */
void listFromWorker (const juce::ValueTree& runtime, int n)
{
    MessageThreadPoster poster;
    std::atomic<bool> written { false };
    std::thread worker (
        [&]
        {
            poster.post (
                [&]
                {
                    LumoDeviceProperties link { LumoDeviceProperties::LumoDevicePropertiesId };
                    link.wrap (runtime);
                    // The number makes each listing differ from the one before, since a ValueTree
                    // tells its listeners only about a value that changes.
                    link.setValue ("listing " + juce::String (n), LumoDeviceProperties::FileListDirectoryDataPropertyId,
                                   false);
                    written = true;
                });
        });
    // Joining proves only that the job was posted. It runs on the message thread, so the loop is
    // pumped until `written` is set, and once more for messages the listing itself caused.
    worker.join();
    MessageLoopWait::until ([&] { return written.load(); }, 10000);
    MessageLoopWait::runPostedMessages (5000);
}

juce::String progressMessage (const PlayRig& rig)
{
    // A missing property reads as an empty string, so "" stands for no message.
    return rig.device.state.valueTree.getProperty (LumoDeviceProperties::ProgressMessagePropertyId).toString();
}
} // namespace

TEST (SliderView, StartsOnPlayWithItsTabCentredAndTheOtherPagesBesideIt)
{
    PlayRig rig;
    rig.controller.setSize (1000, 700);
    auto& slider = rig.home<SliderView> ("Slider");
    EXPECT_EQ (slider.getCurrentPage(), 1);
    // From the bottom of 700: 9 pixels free, the status strip of 18 from 673, a gap of 10, then
    // the tab bar of 46 from 617, where the pages end. The bar is three tabs of 100, so starting
    // at 350 puts the middle tab at 450 to 550, the centre of 1000.
    EXPECT_EQ (slider.getStatusBar().getBounds(), Rect (0, 673, 1000, 18));
    EXPECT_EQ (slider.getTabBar().getBounds(), Rect (350, 617, 300, 46));
    const int xs[] = { -1000, 0, 1000 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (slider.getPage (i)->getBounds(), Rect (xs[i], 0, 1000, 617)) << i;
        EXPECT_EQ (slider.getPage (i)->isVisible(), i == 1) << i;
        // Also pins the page order to `pageNames`, on which the page numbers used throughout these
        // tests depend.
        EXPECT_EQ (slider.getPage (i)->viewProperties.getViewName(), SliderView::pageNames[i]);
    }
    EXPECT_NE (dynamic_cast<PerformView*> (slider.getPage (1)), nullptr);
    EXPECT_TRUE (slider.getTabBar().getTab (1).getToggleState());
    EXPECT_FALSE (slider.canGoBack());

    // Below 36 px the status strip takes everything.
    rig.controller.setSize (1000, 30);
    EXPECT_EQ (slider.getTabBar().getHeight(), 0);
    EXPECT_EQ (slider.getPage (1)->getHeight(), 0);
}

TEST (SliderView, EachPageIsItsOwnViewAndAPageWithoutOneStaysEmpty)
{
    PlayRig rig;
    SliderView slider (BrenvikViewProperties ("Slider").valueTree, rig.persistent, rig.device.runtime);
    EXPECT_NE (dynamic_cast<PresetLibraryView*> (slider.getPage (0)), nullptr);
    EXPECT_NE (dynamic_cast<PerformView*> (slider.getPage (1)), nullptr);
    EXPECT_NE (dynamic_cast<SampleView*> (slider.getPage (2)), nullptr);

    // A page the flavour has no view for gets an empty page under its name;
    // the other pages are still built.
    EXPECT_FALSE (SliderView::defaultPageFactory ("No Such Page"));
    // Only SAMPLE gets an empty factory here; the other names still go to the default one. The
    // check of page 1 at the end shows that the gap does not disturb its neighbour.
    SliderView partial (BrenvikViewProperties ("Slider").valueTree, rig.persistent, rig.device.runtime,
                        [] (const juce::String& page) {
                            return page == "SAMPLE" ? ViewController::ViewFactory()
                                                    : SliderView::defaultPageFactory (page);
                        });
    ASSERT_NE (partial.getPage (2), nullptr);
    EXPECT_EQ (partial.getPage (2)->viewProperties.getViewName(), "SAMPLE");
    EXPECT_EQ (partial.getPage (2)->getNumChildComponents(), 0);
    EXPECT_NE (dynamic_cast<PerformView*> (partial.getPage (1)), nullptr);
}

TEST (SliderView, TheTabBarReportsItsTabsAndSplitsItsWidth)
{
    std::vector<int> reported;
    SliderBar bar ([&reported] (int index) { reported.push_back (index); });
    // The Play tab is on from the start, and setting it up must not be reported as a choice of the
    // user.
    EXPECT_TRUE (bar.getTab (1).getToggleState());
    EXPECT_TRUE (reported.empty());

    // Tab width is a whole-number third: 301 gives 100 each with one pixel left over, and 2 gives
    // 0.
    bar.setSize (301, 46);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bar.getTab (i).getBounds(), Rect (i * 100, 0, 100, 46));
    bar.setSize (2, 46);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bar.getTab (i).getWidth(), 0);

    bar.getTab (2).triggerClick();
    HomeTestSupport::runPosted();
    EXPECT_EQ (reported, (std::vector<int> { 2 }));
    EXPECT_TRUE (bar.getTab (2).getToggleState());
    EXPECT_FALSE (bar.getTab (1).getToggleState());
    EXPECT_EQ (bar.getTab (2).findColour (juce::TextButton::textColourOnId), juce::Colour (0xff1ebeff));
    EXPECT_EQ (bar.getTab (0).findColour (juce::TextButton::textColourOffId), juce::Colour (0x78ffffff));

    // The tab already on reports again.
    bar.getTab (2).triggerClick();
    HomeTestSupport::runPosted();
    EXPECT_EQ (reported, (std::vector<int> { 2, 2 }));
}

TEST (SliderView, SlidingToSampleEndsWithOnlySampleShown)
{
    PlayRig rig;
    auto& slider = rig.home<SliderView> ("Slider");
    // Frames now advance only through stepFrame(), so running the message loop for the click
    // cannot move the pages.
    slider.getAnimator().setManualFrameStep (true);
    const auto barX = slider.getTabBar().getX();

    slider.slideTo (1);
    EXPECT_FALSE (slider.getAnimator().isAnimating()) << "the page shown already";

    slider.getTabBar().getTab (2).triggerClick();
    HomeTestSupport::runPosted();
    EXPECT_EQ (slider.getCurrentPage(), 2);
    EXPECT_TRUE (slider.getPage (2)->isVisible());
    // The page being left stays visible during the slide, as both are partly in view; it is hidden
    // when the slide ends.
    EXPECT_TRUE (slider.getPage (1)->isVisible());

    int frames = 0;
    int lastX = slider.getPage (2)->getX();
    // The cap of 100 turns a slide that never finishes into a failed frame count below rather than
    // a hang.
    while (slider.getAnimator().isAnimating() && frames < 100)
    {
        slider.getAnimator().stepFrame();
        ++frames;
        // Sample comes in from the right, so its x may fall or stay but never rise.
        EXPECT_LE (slider.getPage (2)->getX(), lastX) << "moves one way only";
        lastX = slider.getPage (2)->getX();
    }
    EXPECT_GT (frames, 10);
    EXPECT_LT (frames, 30);
    EXPECT_EQ (slider.getPage (2)->getX(), 0);
    // The rig keeps its own width of 600 here, so the page left of the current one ends at -600.
    // The bar moves by one tab, 100 pixels, to bring the Sample tab to the centre.
    EXPECT_EQ (slider.getPage (1)->getX(), -600);
    EXPECT_EQ (slider.getTabBar().getX(), barX - 100);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (slider.getPage (i)->isVisible(), i == 2) << i;

    // The next layout agrees with where the slide left everything.
    slider.resized();
    EXPECT_EQ (slider.getPage (2)->getX(), 0);
    EXPECT_EQ (slider.getTabBar().getX(), barX - 100);
}

TEST (SliderView, ListingsKeepTheSyncDialogUpUntilTheyStop)
{
    struct Row
    {
        // The quiet time is how long listings must have stopped before the dialog closes.
        // Bluetooth gets 15 s where the others get 3 s, and the simulator shows the dialog without
        // a message.
        CommType kind;
        const char* message;
        int quietMs;
    } rows[] = { { SerialCommType, "Synchronizing with your Lumo 2 - this can take about a minute.", 3000 },
                 { MidiCommType, "Synchronizing with your Lumo 2 - this can take about five minutes.", 15000 },
                 { SimulatorCommType, "", 3000 } };
    for (const auto& row : rows)
    {
        PlayRig rig (true, row.kind);
        auto& slider = rig.home<SliderView> ("Slider");
        double now = 1000.0;
        // The slider measures the quiet time by this clock, so changing `now` moves time without
        // waiting.
        slider.clock = [&now] { return now; };

        // A listing every 2 s; early timer calls in between change nothing.
        for (int n = 0; n < 4; ++n)
        {
            listFromWorker (rig.device.runtime, n);
            rig.settle();
            EXPECT_EQ (slider.getTimerInterval(), row.quietMs);
            EXPECT_EQ (rig.topName(), "Progress Dialog") << n;
            EXPECT_EQ (progressMessage (rig), row.message) << n;
            now += 2000.0;
            // Called 2000 ms after the latest listing, which is short of both quiet times, so the
            // dialog has to stay. The next listing then starts the wait again.
            slider.timerCallback();
            EXPECT_TRUE (slider.isSyncDialogShown()) << n;
        }
        EXPECT_EQ (rig.controller.getViewStack().size(), 2u) << "one dialog for all listings";

        // The dialog closes the quiet time after the last listing, not before.
        now = 1000.0 + 3 * 2000.0 + row.quietMs - 1.0;
        // The last listing came at 1000 + 3 * 2000 = 7000. With 3000 ms of quiet the clock stands
        // at 9999 here, one short, and the step to 10000 closes the dialog; with 15000 ms the
        // limit is 22000.
        slider.timerCallback();
        rig.settle();
        EXPECT_EQ (rig.topName(), "Progress Dialog");
        EXPECT_TRUE (slider.isTimerRunning());
        now += 1.0;
        slider.timerCallback();
        rig.settle();
        EXPECT_FALSE (slider.isTimerRunning());
        EXPECT_FALSE (slider.isSyncDialogShown());
        EXPECT_EQ (rig.topName(), "Slider");
        EXPECT_EQ (progressMessage (rig), "");
    }
}

TEST (SliderView, TheFirstShowingInARunMarksTheUpdateInfoDownloaded)
{
    // Whether a showing has already happened is remembered outside any one slider, so an earlier
    // test could have used it up.
    SliderView::resetFirstShowing();
    PlayRig rig;
    FirmwareUpdateProperties firmware;
    firmware.wrapOrCreate (rig.device.runtime);
    int heard = 0;
    // A second record over the same tree plays the listening side, while `firmware` is the one
    // that writes.
    FirmwareUpdateProperties prompt;
    prompt.wrap (rig.device.runtime);
    prompt.onFirmwareUpdateInfoDownloaded = [&heard] (bool value) { heard += value ? 1 : 0; };
    prompt.valueTree.addListener (&prompt);
    firmware.setValue (true, FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, false);
    // Setting the value above may itself have been heard, so counting starts from here.
    heard = 0;

    // Off screen a slider counts as not shown.
    rig.home<SliderView> ("Slider");
    EXPECT_EQ (heard, 0);

    // A JUCE component counts as showing only when its top-level parent is on the desktop and
    // visible.
    rig.controller.addToDesktop (0);
    rig.controller.setVisible (true);
    rig.home<SliderView> ("Slider");
    // The value was already true, and a ValueTree stays silent about an unchanged value, so the
    // slider has to force the notification for this to be 1.
    EXPECT_EQ (heard, 1) << "announced although already true";
    rig.home<SliderView> ("Slider");
    EXPECT_EQ (heard, 1) << "once per run";
    prompt.valueTree.removeListener (&prompt);
    rig.controller.removeFromDesktop();
}

TEST (SliderView, ASecondTabDuringASlideTakesOverFromWhereThePagesAreAndEndsAtItsPage)
{
    struct Case
    {
        int first, second, framesBetween;
    };
    // Covers a reversal after 3 frames and after 12, the same from the other side, and a return to
    // the page the slider started on.
    const Case cases[] = { { 2, 0, 3 }, { 2, 0, 12 }, { 0, 2, 5 }, { 2, 1, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " then " + juce::String (c.second) + " after " +
                      juce::String (c.framesBetween));
        PlayRig rig;
        auto& slider = rig.home<SliderView> ("Slider");
        auto& animator = slider.getAnimator();
        animator.setManualFrameStep (true);
        const auto width = slider.getWidth();

        slider.slideTo (c.first);
        for (int i = 0; i < c.framesBetween; ++i)
            animator.stepFrame();
        // Taken before the second slide is asked for, so that the check after its first frame
        // catches a jump in either step. The new slide has to start from these places, not from
        // where the first one would have ended.
        const auto pagesAt = slider.getPage (0)->getX();
        const auto barAt = slider.getTabBar().getX();

        slider.slideTo (c.second);
        animator.stepFrame();
        EXPECT_EQ (slider.getPage (0)->getX(), pagesAt) << "no jump when the second slide starts";
        EXPECT_EQ (slider.getTabBar().getX(), barAt);

        for (int frames = 0; animator.isAnimating() && frames < 200; ++frames)
            animator.stepFrame();
        EXPECT_FALSE (animator.isAnimating());
        for (int i = 0; i < 3; ++i)
        {
            // Pages lie side by side with the chosen one at 0: ending on page 0 at width 600 puts
            // them at 0, 600 and 1200.
            EXPECT_EQ (slider.getPage (i)->getX(), (i - c.second) * width) << i;
            EXPECT_EQ (slider.getPage (i)->isVisible(), i == c.second) << i;
        }
        EXPECT_EQ (slider.getTabBar().getBounds(),
                   SliderView::tabBarBoundsFor (slider.getWidth(), slider.getHeight(), c.second));
    }
}
