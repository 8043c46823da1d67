/*
 * Holds the pages in a row, moves them sideways together with the tab bar, and keeps a progress
 * dialog up while folder listings arrive. A tab click ends in slideTo, which animates offsets from
 * the present positions; resized then puts everything at its exact resting place around
 * currentPage. Each listing goes through poster to listingArrived, which restarts the quiet time
 * that timerCallback checks before it closes the dialog. Pages, page names and tabs share one
 * index order, which must stay the same in all three.
 */
#include "ui/home/SliderView.h"

#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/DebugLog.h"
#include "platform/AnimationEaseOut.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ViewFactoryOf.h"
#include "ui/home/PerformView.h"
#include "ui/home/SampleView.h"
#include "ui/library/PresetLibraryView.h"

#include <atomic>
#include <cmath>

const juce::String SliderView::BrenvikViewName ("Slider");
const juce::StringArray SliderView::pageNames { "PRESETS", "PLAY", "SAMPLE" };

namespace
{
// Shared by all sliders of the process, so a slider built later does not count as a first showing
// again until resetFirstShowing clears it.
std::atomic<int> sliderShowings { 0 };

/** What the slider shows for a page name that has no view: nothing, so the
    other pages still work. */
class EmptyPage : public BrenvikView
{
public:
    using BrenvikView::BrenvikView;
    bool canGoBack() override { return false; }
};

// Runs from 0 to the distance to travel, not between two positions: the callbacks add the value to
// the start position they captured, so one sequence can move several pages.
std::unique_ptr<AnimationSequence> easeOutFromZero (float end)
{
    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (0.0f, end, SliderView::slideTolerance,
                                                     std::make_unique<AnimationEaseOut> (SliderView::slideSlew)));
    return sequence;
}
} // namespace

ViewController::ViewFactory SliderView::defaultPageFactory (const juce::String& pageName)
{
    if (pageName == PresetLibraryView::BrenvikViewName)
        return viewFactoryOf<PresetLibraryView>();
    if (pageName == PerformView::BrenvikViewName)
        return viewFactoryOf<PerformView>();
    if (pageName == SampleView::BrenvikViewName)
        return viewFactoryOf<SampleView>();
    return {};
}

juce::String SliderView::syncMessageFor (CommType type)
{
    if (type == SerialCommType)
        return TRANS ("Synchronizing with your Lumo 2 - this can take about a minute.");
    if (type == MidiCommType)
        return TRANS ("Synchronizing with your Lumo 2 - this can take about five minutes.");
    return {};
}

void SliderView::resetFirstShowing()
{
    sliderShowings = 0;
}

SliderView::SliderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                        const juce::ValueTree& runtimeDeviceTree)
    : SliderView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree, &SliderView::defaultPageFactory)
{
}

SliderView::SliderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                        const juce::ValueTree& runtimeDeviceTree, const PageResolver& resolvePage)
    : BrenvikFullView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      tabBar ([this] (int page) { slideTo (page); }), statusBar (runtimeDeviceTree, persistentDeviceTree)
{
    addAndMakeVisible (tabBar);
    addAndMakeVisible (statusBar);
    statusBar.setAlwaysOnTop (true);

    for (const auto& name : pageNames)
    {
        const BrenvikViewProperties properties (name);
        const auto factory = resolvePage ? resolvePage (name) : defaultPageFactory (name);
        std::unique_ptr<BrenvikView> page;
        if (factory)
            page = factory (properties.valueTree, persistentDeviceTree, runtimeDeviceTree);
        if (page == nullptr)
        {
            DebugLog ("SliderView", "ERROR --- no view for the page \"" + name + "\"; it stays empty");
            page = std::make_unique<EmptyPage> (properties.valueTree, persistentDeviceTree, runtimeDeviceTree);
        }
        // Added hidden; only the page at currentPage is made visible once the loop is done.
        addChildComponent (*page);
        pages.push_back (std::move (page));
    }
    pages[(size_t) currentPage]->setVisible (true);

    deviceProperties.wrap (runtimeDeviceTree);
    deviceProperties.onFileListDirectoryData = [this] (juce::String) { poster.post ([this] { listingArrived(); }); };
    deviceProperties.valueTree.addListener (&deviceProperties);
}

SliderView::~SliderView()
{
    stopTimer();
    deviceProperties.valueTree.removeListener (&deviceProperties);
}

BrenvikView* SliderView::getPage (int index) const
{
    return index >= 0 && index < (int) pages.size() ? pages[(size_t) index].get() : nullptr;
}

int SliderView::quietTimeMs() const
{
    // Every type other than MIDI gets the serial time, also while no connection type is known.
    return appProperties.getCommType() == MidiCommType ? midiQuietMs : serialQuietMs;
}

void SliderView::listingArrived()
{
    // Each listing moves the deadline on and restarts the timer, but only the first one of a
    // series opens the dialog.
    lastListingMs = clock();
    startTimer (quietTimeMs());
    if (syncDialogShown)
        return;
    syncDialogShown = true;
    syncDialog = ProgressDialog::showProgressDialog (findViewController(), runtimeDeviceTree,
                                                     syncMessageFor (appProperties.getCommType()),
                                                     NavigateOutProperty::goBackOnce);
}

void SliderView::timerCallback()
{
    // The quiet time is counted on the clock from the last listing, so an
    // early timer call never closes the dialog too soon.
    const double remaining = lastListingMs + quietTimeMs() - clock();
    if (remaining > 0.0)
    {
        startTimer (juce::jmax (1, (int) std::ceil (remaining)));
        return;
    }
    stopTimer();
    if (! syncDialogShown)
        return;
    syncDialogShown = false;
    // The exchange sets the stored handle back to 0 while passing the old one on, so the next
    // series starts without a stale handle.
    ProgressDialog::hideProgressDialog (findViewController(), runtimeDeviceTree, std::exchange (syncDialog, 0));
}

void SliderView::onNavigationEnd()
{
    // A navigation that ends while the slider is off screen must not use up the first showing.
    if (! isShowing())
        return;
    if (sliderShowings++ != 0)
        return;
    FirmwareUpdateProperties firmware;
    firmware.wrap (runtimeDeviceTree);
    if (! firmware.isBound())
        return;
    // The flag may already be true; the scope makes listeners hear of it even when the value does
    // not change.
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (firmware);
    firmware.setValue (true, FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId, true);
}

juce::Rectangle<int> SliderView::tabBarBoundsFor (int width, int height, int page, int numPages)
{
    const float W = (float) width, H = (float) height;
    // Works upwards from the bottom: 36 for the status strip, 1 for a gap, then at most 46 for the
    // bar, each cut down when the height runs out. At 1000 by 700 on page 1 of 3, the bar is 300
    // by 46 at (350, 617), and the middle of tab 1 falls on x = 500. Page 0 would put it at x =
    // 450, page 2 at 250.
    const float R = H - juce::jmin (H, 36.0f);
    const float rest = R - juce::jmin (R, 1.0f);
    const float t = juce::jmin (rest, 46.0f);
    const int barWidth = juce::jmax (0, 100 * numPages);
    const float b = (float) barWidth / (float) juce::jmax (1, numPages);
    const int barX = juce::roundToInt (W / 2.0f - std::trunc (b / 2.0f + (float) page * b));
    return { barX, juce::roundToInt (rest - t), barWidth, juce::roundToInt (t) };
}

void SliderView::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float s = juce::jmin (H, 36.0f);
    // Centres the 18 pixel bar in the 36 pixel strip: at a height of 700 it sits at y = 673.
    statusBar.setBounds (0, juce::roundToInt ((H - s) + (s - 18.0f) / 2.0f), juce::roundToInt (W), 18);

    const int numPages = (int) pages.size();
    tabBar.setBounds (tabBarBoundsFor (getWidth(), getHeight(), currentPage, numPages));
    const int pageHeight = tabBar.getY();

    // The current page lands at x = 0 and its neighbours one full width to either side, so at a
    // width of 1000 on page 1 the pages stand at -1000, 0 and 1000.
    for (int i = 0; i < numPages; ++i)
        pages[(size_t) i]->setBounds (juce::roundToInt ((float) (i - currentPage) * W), 0, juce::roundToInt (W),
                                      pageHeight);
}

void SliderView::slideTo (int page)
{
    if (page == currentPage || page < 0 || page >= (int) pages.size())
        return;
    // Shown before the slide so that it can be seen coming in; the other pages are hidden only on
    // completion.
    pages[(size_t) page]->setVisible (true);

    // A slide still running gives way: the new one starts from where the
    // pages and the bar are now and ends exactly at the new page.
    const int slide = ++slideCount;
    const auto barEnd = tabBarBoundsFor (getWidth(), getHeight(), page, (int) pages.size());
    // All pages travel the same distance, measured on page 0. From page 1 to page 2 at a width of
    // 1000, page 0 stands at -1000 and must reach -2000, so the offset is -1000, while the bar
    // moves by -100.
    const int pageOffset = (0 - page) * getWidth() - pages[0]->getX();
    const int tabOffset = barEnd.getX() - tabBar.getX();

    std::vector<int> startX;
    for (auto& p : pages)
        startX.push_back (p->getX());
    const auto barStart = tabBar.getPosition();

    juce::Component::SafePointer<SliderView> self (this);
    auto pagesSlide = easeOutFromZero ((float) pageOffset);
    pagesSlide->onUpdate (
        [self, slide, startX] (int, float v)
        {
            // self turns null once the view is deleted, and a differing count means that a later
            // slide has taken over.
            if (self == nullptr || self->slideCount != slide)
                return;
            for (size_t i = 0; i < self->pages.size(); ++i)
                self->pages[i]->setTopLeftPosition ((int) std::trunc ((float) startX[i] + v), 0);
        });
    pagesSlide->onCompletion (
        [self, slide] (int)
        {
            if (self == nullptr || self->slideCount != slide)
                return;
            // currentPage already names the target here, so every page passed on the way is
            // hidden.
            for (size_t i = 0; i < self->pages.size(); ++i)
                self->pages[i]->setVisible ((int) i == self->currentPage);
            self->resized(); // the eased values stop within a pixel of their ends
            DebugLog ("SliderView", "shown page " + pageNames[self->currentPage]);
        });

    auto barSlide = easeOutFromZero ((float) tabOffset);
    barSlide->onUpdate (
        [self, slide, barStart] (int, float v)
        {
            if (self != nullptr && self->slideCount == slide)
                self->tabBar.setTopLeftPosition ((int) std::trunc ((float) barStart.x + v), barStart.y);
        });
    barSlide->onCompletion (
        [self, slide] (int)
        {
            if (self != nullptr && self->slideCount == slide)
                self->tabBar.setBounds (
                    tabBarBoundsFor (self->getWidth(), self->getHeight(), self->currentPage, (int) self->pages.size()));
        });

    animator.addAnimation (std::move (pagesSlide));
    animator.addAnimation (std::move (barSlide));
    // Set while the slide is still to run: getCurrentPage answers with the target from now on, and
    // a resize in mid-slide lays the pages out around it.
    currentPage = page;
}
