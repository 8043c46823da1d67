/*
 * Drives the library screen's header, search box and filter pills through a small subclass that
 * records what the base class hands down. A click or typed text changes properties in the "UI"
 * node of the runtime tree, and the views on that tree answer by calling onFilterChange with one
 * joined string. The tests compare both ends, the property and the recorded calls. The node has to
 * be there for any of this to happen, so the fixture makes it before a view is built.
 */
#include "ui/library/LibraryView.h"
#include "support/LibraryTestSupport.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

using LibraryTestSupport::click;

namespace
{
/** A library screen that records the filter strings it is handed. */
class RecordingLibraryView : public LibraryView
{
public:
    using LibraryView::LibraryView;

    juce::ValueTree getBrenvikViewPropertyVT (const juce::String&, const juce::ValueTree&, bool) const override
    {
        return {};
    }
    // With neither a list nor a viewport, the base class has to work on its own in these tests.
    LibraryTileListBase* getLibraryTileList() override { return nullptr; }
    juce::Viewport* getLibraryViewPort() override { return nullptr; }
    void onFilterChange (const juce::String& text) override { received.add (text); }
    // Keeps the area that the base class leaves for the subclass below the header and pills.
    void resizedDerived (juce::Rectangle<int> area) override { content = area; }

    juce::StringArray received;
    juce::Rectangle<int> content;
};

// The trees and the "UI" node that views share: two views made from one fixture hear each other's
// changes.
struct ViewFixture
{
    ViewFixture() { ui.wrapOrCreate (runtime); }

    std::unique_ptr<RecordingLibraryView> makeView()
    {
        auto view =
            std::make_unique<RecordingLibraryView> (juce::ValueTree ("BrenvikViewProperties"), persistent, runtime);
        view->setSize (975, 500);
        return view;
    }

    // The text editor posts its change message instead of calling at once, so the message loop
    // must run before the view has heard of the text.
    void type (RecordingLibraryView& view, const juce::String& text)
    {
        view.searchEditor.setText (text, true);
        MessageLoopWait::runPostedMessages (5000);
    }

    juce::ValueTree persistent { "LumoPersisted" }, runtime { "PavonaType" };
    UiProperties ui;
};
} // namespace

TEST (LibraryView, JoinsSearchTextAndPillsIntoOneFilterStringAtEveryChange)
{
    ViewFixture f;
    auto view = f.makeView();
    auto& pills = *view;

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* filterText;  // the "UI" tree's filterText afterwards
        juce::StringArray calls; // onFilterChange calls of the step
    };
    // The steps build on each other and must stay in this order. The search text comes first, then
    // a comma and a space, then the pills, so "#Bass, ,Deep," gives two commas in a row before
    // "filter:madebyyou". The property filterText holds the pills alone. With no pill on, the
    // search text stands without a separator.
    const Step steps[] = {
        { "pill Made by you on", [&] { click (pills.madeByYouPill); }, "filter:madebyyou", { "filter:madebyyou" } },
        { "pill Offline on",
          [&] { click (pills.offlinePill); },
          "filter:madebyyou, filter:offline",
          { "filter:madebyyou, filter:offline" } },
        { "search text with capitals, hashes and empty tokens arrives unchanged",
          [&] { f.type (*view, "#Bass, ,Deep,"); },
          "filter:madebyyou, filter:offline",
          { "#Bass, ,Deep,, filter:madebyyou, filter:offline" } },
        { "pill Made by you off",
          [&] { click (pills.madeByYouPill); },
          "filter:offline",
          { "#Bass, ,Deep,, filter:offline" } },
        { "the same search text written again calls nothing",
          [&] { f.ui.setValue (juce::String ("#Bass, ,Deep,"), UiProperties::SearchTextPropertyId, true); },
          "filter:offline",
          {} },
        { "pill Offline off", [&] { click (pills.offlinePill); }, "", { "#Bass, ,Deep," } },
        { "search text cleared", [&] { f.type (*view, ""); }, "", { "" } },
        { "Device then Templates on keep pill order",
          [&]
          {
              // Each click makes a call of its own. Device is clicked first but is listed second,
              // as the order is that of the pills and not of the clicks.
              click (pills.devicePill);
              click (pills.templatesPill);
          },
          "filter:templates, filter:device",
          { "filter:device", "filter:templates, filter:device" } },
        { "an unchanged filter write calls nothing",
          [&] { view->updateFilters(); },
          "filter:templates, filter:device",
          {} },
    };

    for (const auto& step : steps)
    {
        // Leaves just the calls of this step for the comparison.
        view->received.clear();
        step.act();
        EXPECT_EQ (f.ui.getFilterText(), juce::String (step.filterText)) << step.what;
        EXPECT_EQ (view->received, step.calls) << step.what;
    }
}

TEST (LibraryView, EveryLibraryViewHearsAPillOfAnotherAndKeepsItsOwnPills)
{
    ViewFixture f;
    auto first = f.makeView();
    auto second = f.makeView();

    click (first->devicePill);
    EXPECT_EQ (second->received, juce::StringArray ("filter:device"));
    // The string is shared through the tree, but the state of a pill belongs to its view.
    EXPECT_FALSE (second->devicePill.getToggleState());

    // The other view's first click rewrites the whole property from its own pills.
    click (second->offlinePill);
    EXPECT_EQ (f.ui.getFilterText(), "filter:offline");
    // Only the last call is compared, because the first view has also heard its own click.
    EXPECT_EQ (first->received.strings.getLast(), "filter:offline");
}

TEST (LibraryView, SearchButtonOpensTheBoxAndClosingItClearsTheSearchText)
{
    ViewFixture f;
    auto view = f.makeView();
    EXPECT_FALSE (view->searchEditor.isVisible());
    EXPECT_TRUE (view->titleLabel.isVisible());

    click (view->searchButton);
    EXPECT_TRUE (view->searchButton.getToggleState());
    EXPECT_TRUE (view->searchEditor.isVisible());
    EXPECT_FALSE (view->titleLabel.isVisible());

    // A pill and a search text are both set, so that closing the box can be seen to clear the text
    // and keep the pill.
    click (view->devicePill);
    f.type (*view, "drum");
    view->received.clear();

    click (view->searchButton);
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_FALSE (view->searchEditor.isVisible());
    EXPECT_TRUE (view->titleLabel.isVisible());
    EXPECT_EQ (f.ui.getSearchText(), "");
    EXPECT_EQ (view->received, juce::StringArray ("filter:device"));
}

TEST (LibraryView, WithoutAUiNodeNothingIsWrittenAndNothingReachesTheSubclass)
{
    // No "UI" child is made here, and the click must not create one.
    juce::ValueTree runtime ("PavonaType");
    RecordingLibraryView view (juce::ValueTree ("BrenvikViewProperties"), {}, runtime);
    click (view.devicePill);
    EXPECT_FALSE (runtime.getChildWithName (UiProperties::UiPropertiesId).isValid());
    EXPECT_TRUE (view.received.isEmpty());
}

TEST (LibraryView, LaysOutHeaderPillsAndContentAtAnySize)
{
    ViewFixture f;
    auto view = f.makeView();
    view->setSize (975, 665);

    // The header is 56 high: 14 + 28 + 14 for the button, 7 + 42 + 7 for the search box. The
    // button ends 10 before the right edge, 937 + 28 = 965.
    EXPECT_EQ (view->searchButton.getBounds(), juce::Rectangle<int> (937, 14, 28, 28));
    EXPECT_EQ (view->titleLabel.getBounds(), juce::Rectangle<int> (15, 0, 922, 56));
    EXPECT_EQ (view->searchEditor.getBounds(), juce::Rectangle<int> (15, 7, 915, 42));
    EXPECT_EQ (view->madeByYouPill.getBounds().getPosition(), juce::Point<int> (15, 71));
    EXPECT_EQ (view->madeByYouPill.getHeight(), 32);
    EXPECT_EQ (view->templatesPill.getX(), view->madeByYouPill.getRight() + 7);
    // The pills start 15 below the header and leave 15 under them: 56 + 15 + 32 + 15 = 118, and
    // 665 - 118 = 547. Without a pill row the content starts at 56 and gets 609.
    EXPECT_EQ (view->content, juce::Rectangle<int> (0, 118, 975, 547));

    // Hidden pills take no room; with all of them hidden there is no pill row.
    view->templatesPill.setVisible (false);
    // Called by hand so that the layout takes the new visibility into account at an unchanged
    // size.
    view->resized();
    EXPECT_EQ (view->devicePill.getX(), view->madeByYouPill.getRight() + 7);
    for (auto* pill : { &view->madeByYouPill, &view->devicePill, &view->offlinePill })
        pill->setVisible (false);
    view->resized();
    EXPECT_EQ (view->content, juce::Rectangle<int> (0, 56, 975, 609));

    // A height of 40 is less than the header's 56, and a width of 10 is less than the left inset
    // of 15.
    for (auto size : { juce::Point<int> (52, 40), juce::Point<int> (0, 0), juce::Point<int> (10, 70) })
    {
        view->setSize (size.x, size.y);
        for (auto* c : view->getChildren())
            EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0) << size.toString();
        EXPECT_GE (view->content.getHeight(), 0) << size.toString();
    }
}
