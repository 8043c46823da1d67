#pragma once

#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/Animator.h"
#include "ui/framework/BrenvikFullView.h"
#include "ui/framework/StatusBar.h"
#include "ui/framework/ViewController.h"
#include "ui/home/SliderBar.h"

#include <functional>
#include <memory>
#include <vector>

/** The home screen: the PRESETS, PLAY and SAMPLE pages side by side, one
    shown at a time and slid sideways by the tab bar, with the status bar
    below. While the instrument's folder listings keep arriving (the
    synchronisation after a connection) it shows a progress dialog, which
    closes once listings have stopped for a while. Its first showing in a run
    tells the firmware prompt that the update information is in. */
class SliderView : public BrenvikFullView, public juce::Timer
{
public:
    static const juce::String BrenvikViewName; // "Slider"
    static const juce::StringArray pageNames;  // "PRESETS", "PLAY", "SAMPLE"
    static constexpr int serialQuietMs = 3000;
    static constexpr int midiQuietMs = 15000;
    static constexpr float slideTolerance = 0.01f;
    static constexpr float slideSlew = 1.5f;

    /** The factory of a page, by the page's view name. */
    using PageResolver = std::function<ViewController::ViewFactory (const juce::String& pageName)>;

    /** The preset library, the play page and the sample page; no factory for
        any other name. */
    static ViewController::ViewFactory defaultPageFactory (const juce::String& pageName);

    static juce::String syncMessageFor (CommType type);

    /** Where the tab bar rests in a slider of that size showing that page:
        above the status strip, the page's tab centred. */
    static juce::Rectangle<int> tabBarBoundsFor (int width, int height, int page, int numPages = 3);

    SliderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                const juce::ValueTree& runtimeDeviceTree);
    /** Builds the pages with the given factories; a page they have no
        factory for is logged and left empty. */
    SliderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                const juce::ValueTree& runtimeDeviceTree, const PageResolver& pages);
    ~SliderView() override;

    /** Slides to the page of that index (the tab callback). */
    void slideTo (int page);

    void resized() override;
    void onNavigationEnd() override;
    void timerCallback() override;

    int getCurrentPage() const { return currentPage; }
    BrenvikView* getPage (int index) const;
    SliderBar& getTabBar() { return tabBar; }
    StatusBar& getStatusBar() { return statusBar; }
    Animator& getAnimator() { return animator; }
    bool isSyncDialogShown() const { return syncDialogShown; }

    /** Milliseconds on which the quiet time after the last listing is
        counted; tests replace it with a clock of their own. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** Forgets that a slider view has been shown in this run. */
    static void resetFirstShowing();

private:
    void listingArrived();
    int quietTimeMs() const;

    int currentPage = 1;
    int slideCount = 0; // only the latest slide moves the pages
    std::vector<std::unique_ptr<BrenvikView>> pages;
    SliderBar tabBar;
    StatusBar statusBar;
    Animator animator { 30 };
    bool syncDialogShown = false;
    ViewController::ProgressHandle syncDialog = 0;
    double lastListingMs = 0.0;

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    MessageThreadPoster poster; // last: listings still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderView)
};
