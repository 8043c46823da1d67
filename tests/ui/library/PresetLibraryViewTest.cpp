/*
 * Checks the preset screen inside a real view controller: its four part pages, title, filter
 * pills, scroll position and the views it opens. The instrument's active part in the runtime tree
 * drives it all: a click on a part button writes that value, and the page, title and buttons
 * follow from it, as they do when the value is changed from elsewhere. Much of this goes through
 * posted messages, so the tests settle the controller or run the messages before they look. The
 * later tests use large libraries to show that scrolling, layout and the number of tiles hold up.
 */
#include "foundation/MessageThreadPoster.h"
#include "support/LibraryTestSupport.h"
#include "support/PresetTestSupport.h"
#include "ui/library/MetadataContentBase.h"
#include "ui/library/PresetLibraryTile.h"

#include <gtest/gtest.h>
#include <thread>

using namespace PresetTestSupport;

namespace
{
/** A screen that stands in for the metadata viewer. */
class ViewerStandIn : public BrenvikView
{
public:
    using BrenvikView::BrenvikView;
    bool canGoBack() override { return true; }
};

struct Screen
{
    // Gives Drums only a user preset, Chords only a read-only one, Bass one of each and Lead none,
    // which the pill test depends on. The views are registered and the part is set to Bass before
    // the navigation, so the screen opens on the Bass page.
    Screen()
    {
        t.addPreset (LumoMode::Drums, "Kit A");
        t.addPreset (LumoMode::Bass, "Bass A", true);
        t.addPreset (LumoMode::Bass, "Bass B");
        t.addPreset (LumoMode::Chords, "Chord Template", true);
        preparePresetViews (controller, t.persistent, t.device.runtime);
        registerView<ViewerStandIn> (controller, MetadataContentBase::viewerViewName);
        setActivePart (LumoMode::Bass);
        controller.navigateHome (PresetLibraryView::BrenvikViewName);
        settle (controller);
    }

    void setActivePart (LumoMode::ModeId part)
    {
        t.device.state.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, false);
        settle (controller);
    }

    PresetLibraryView& view() { return *dynamic_cast<PresetLibraryView*> (controller.getViewStack().front().get()); }

    /** Which part buttons are on and which pages show, in part order. */
    juce::String pageState()
    {
        // Writes two characters per page, T for a button that is on and V for a visible list. With
        // Bass active this gives "-- TV -- --".
        juce::String s;
        for (const auto& page : view().getContents())
            s << (page->modeButton.getToggleState() ? "T" : "-") << (page->viewport.isVisible() ? "V" : "-") << " ";
        return s.trim();
    }

    // Returns null when the active part has no page or the first row has no tile, so callers check
    // it before use.
    PresetLibraryTile* firstTile()
    {
        auto* page = view().getActiveContent();
        return page != nullptr ? dynamic_cast<PresetLibraryTile*> (page->tileList.getTileForShownEntry (0)) : nullptr;
    }

    // Declared before the controller, so the views are destroyed before the trees they work on.
    PresetTrees t;
    ViewController controller;
};
} // namespace

TEST (PresetLibraryView, ShowsTheActivePartsPageTitleAndToggle)
{
    Screen s;
    auto& view = s.view();
    EXPECT_EQ (view.titleLabel.getText(), "Bass Presets");
    EXPECT_EQ (view.searchEditor.getTextToShowWhenEmpty(), "Search presets");
    EXPECT_EQ (s.pageState(), "-- TV -- --");
    auto* tile = s.firstTile();
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (tile->nameLabel.getText(), "Bass A");

    // 975 x 665: the button row is the bottom 80 pixels, each button centred in its quarter.
    const auto area = view.getContents()[0]->viewport.getBounds();
    EXPECT_EQ (area.getBottom(), 665 - 80);
    // A quarter is 243.75 pixels wide, which leaves 93.875 on each side of a button of 56. The
    // left edges are rounded only at the end, to 94, 338, 581 and 825, and the top is at 597.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (
            view.getContents()[(size_t) i]->modeButton.getBounds(),
            juce::Rectangle<int> ((int) std::lround (975 * 0.25 * i + (975 * 0.25 - 56) * 0.5), 665 - 80 + 12, 56, 56));

    // Too low for the row: no list, the buttons at the top of the area.
    view.resizedDerived ({ 0, 100, 8, 50 });
    // An area 50 pixels high cannot hold the row of 80, so the list gets no height and the buttons
    // start 12 below the top, at 112. The width of 8 leaves the list 0 and must not turn negative.
    EXPECT_EQ (view.getContents()[0]->viewport.getHeight(), 0);
    EXPECT_EQ (view.getContents()[0]->tileList.getWidth(), 0);
    EXPECT_EQ (view.getContents()[0]->modeButton.getY(), 112);

    // Parts without a page: no list, nothing toggled, the table's name in the title.
    EXPECT_EQ (PresetLibraryView::makeTitle (LumoMode::Drums), "Drum Presets");
    EXPECT_EQ (PresetLibraryView::makeTitle (LumoMode::Mixer), "Mixer Presets");
    EXPECT_EQ (PresetLibraryView::makeTitle (17), "Invalid Presets");
    s.setActivePart (LumoMode::Mixer);
    EXPECT_EQ (s.pageState(), "-- -- -- --");
    EXPECT_EQ (view.getLibraryTileList(), nullptr);
    // With Mixer active there is no list to filter, and the call only has to return.
    view.onFilterChange ("x");
}

TEST (PresetLibraryView, ActivePartFromAWorkerTurnsThePageAndClosesAnOpenSheetOnce)
{
    Screen s;
    auto* tile = s.firstTile();
    ASSERT_NE (tile, nullptr);
    LibraryTestSupport::click (tile->moreButton);
    settle (s.controller);
    ASSERT_EQ (stackNames (s.controller), (juce::StringArray { "PRESETS", "Preset List Actions" }));
    // Index 0 of the stack is the home screen, so the sheet stands at 1. Its properties must name
    // the part and the uuid of the clicked tile's preset, since the sheet finds its preset by
    // them.
    const auto sheet = s.controller.getViewStack()[1]->viewProperties.valueTree;
    EXPECT_EQ (sheet[BrenvikViewProperties::ModeId].toString(), "Bass");
    EXPECT_EQ (sheet[BrenvikViewProperties::uuidId].toString(),
               tile->getLibraryEntryVT()[MediaEntry::uuidId].toString());
    EXPECT_EQ (sheet[BrenvikViewProperties::referenceTypeId].toString(), "PresetEntry");
    // The sheet is transparent because the preset screen has to stay visible around it.
    EXPECT_TRUE ((bool) sheet[BrenvikViewProperties::TransparentPropertyId]);

    // The link's thread hands its write to the message thread, as every worker does.
    MessageThreadPoster poster;
    // Copying a juce::ValueTree copies a reference to the same data, so the write through this
    // copy reaches the device's own state.
    auto state = s.t.device.state.valueTree;
    std::thread worker (
        [&]
        {
            // The worker only queues the lambda and does not touch the tree itself, whose
            // listeners update components and must run on the message thread.
            poster.post (
                [state]() mutable
                { state.setProperty (LumoDeviceProperties::ActiveModePropertyId, (int) LumoMode::Chords, nullptr); });
        });
    // Joined before the settle, so the write is surely in the queue when the messages are run.
    worker.join();
    settle (s.controller);

    EXPECT_EQ (s.view().titleLabel.getText(), "Chord Presets");
    EXPECT_EQ (s.pageState(), "-- -- TV --");
    EXPECT_EQ (stackNames (s.controller), (juce::StringArray { "PRESETS" }));
}

TEST (PresetLibraryView, PartButtonsWriteTheActivePartAndTheTileOpensItsDetails)
{
    Screen s;
    int writes = 0;
    LumoDeviceProperties observer (LumoDeviceProperties::LumoDevicePropertiesId);
    // The observer wraps the same runtime tree as the screen, so it sees each change of the active
    // part and not just the click. Writing the value that is already there is no change and is not
    // counted.
    observer.wrap (s.t.device.runtime);
    observer.onActiveMode = [&] (LumoMode::ModeId) { ++writes; };
    observer.valueTree.addListener (&observer);

    // Index 1 is Bass, the part the screen opened with, and index 0 in the next click is Drums.
    LibraryTestSupport::click (s.view().getContents()[1]->modeButton); // the part shown: nothing changes
    settle (s.controller);
    EXPECT_EQ (writes, 0);
    LibraryTestSupport::click (s.view().getContents()[0]->modeButton);
    settle (s.controller);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ ((int) s.t.device.state.valueTree[LumoDeviceProperties::ActiveModePropertyId], (int) LumoMode::Drums);
    EXPECT_EQ (s.pageState(), "TV -- -- --");

    auto* tile = s.firstTile();
    ASSERT_NE (tile, nullptr);
    LibraryTestSupport::click (*tile->coverButton);
    settle (s.controller);
    ASSERT_EQ (stackNames (s.controller).size(), 2);
    const auto& details = s.controller.getTopView()->viewProperties;
    EXPECT_EQ (details.getViewName(), MetadataContentBase::viewerViewName);
    // The details slide in from the side as an opaque screen of their own, unlike the action
    // sheet, which is transparent.
    EXPECT_EQ (details.getTransition(), TransitionProperty::easeLeft);
    EXPECT_FALSE (details.isTransparent());
    EXPECT_EQ (details.valueTree[BrenvikViewProperties::ModeId].toString(), "Drums");
    // The observer is a local that listens through its own tree, so it takes itself off the list
    // before both go away.
    observer.valueTree.removeListener (&observer);
}

TEST (PresetLibraryView, PillsShowOnlyForKindsThePartHas)
{
    Screen s;
    struct Case
    {
        LumoMode::ModeId part;
        bool madeByYou, templates;
    };
    // Lead has none, Chords only read-only ones, Drums only the user's, Bass both.
    for (const auto& c : { Case { LumoMode::Lead, false, false }, Case { LumoMode::Chords, false, false },
                           Case { LumoMode::Drums, true, false }, Case { LumoMode::Bass, true, true } })
    {
        s.setActivePart (c.part);
        EXPECT_EQ (s.view().madeByYouPill.isVisible(), c.madeByYou) << c.part;
        EXPECT_EQ (s.view().templatesPill.isVisible(), c.templates) << c.part;
    }

    // A user preset added to the part shown brings its pill on the next turn.
    s.setActivePart (LumoMode::Chords);
    s.t.addPreset (LumoMode::Chords, "Mine");
    MessageLoopWait::runPostedMessages (5000);
    // Chords now has both kinds, so one added preset brings both pills.
    EXPECT_TRUE (s.view().madeByYouPill.isVisible());
    EXPECT_TRUE (s.view().templatesPill.isVisible());
}

TEST (PresetLibraryView, TheGridKeepsItsScrollPositionThroughSavesDeletesAndConnectionChanges)
{
    Screen s;
    // Sixty presets make the list much higher than the viewport, so one less or a window 40 pixels
    // higher still leaves room to scroll to 500.
    for (int i = 0; i < 60; ++i)
        s.t.addPreset (LumoMode::Bass, "Many " + juce::String (i));
    settle (s.controller);
    auto& viewport = s.view().getActiveContent()->viewport;
    viewport.setViewPosition (0, 500);
    ASSERT_EQ (viewport.getViewPositionY(), 500);

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on the same screen and none is undone, so the link has to drop
    // before it can come back.
    const Case cases[] = {
        { "a save or duplicate adds one", [&] { s.t.addPreset (LumoMode::Bass, "Saved"); } },
        { "a delete removes one", [&] { s.t.library.getPresetList (LumoMode::Bass).removeChild (3, nullptr); } },
        { "the link drops", [&] { s.t.device.comm.setConnectionStatus (CommProperties::NotConnected, true); } },
        { "the link comes back", [&] { s.t.device.comm.setConnectionStatus (CommProperties::Connected, true); } },
        { "the window changes height",
          [&] { s.controller.setSize (s.controller.getWidth(), s.controller.getHeight() + 40); } },
    };
    for (const auto& c : cases)
    {
        // The settle comes before the position is read, because a layout that is still pending
        // could move the list after the check.
        c.change();
        settle (s.controller);
        EXPECT_EQ (viewport.getViewPositionY(), 500) << c.what;
    }

    // A new search shows its results from the top.
    s.view().onFilterChange ("Many 1");
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST (PresetLibraryView, PresetsArrivingInOneTurnAreLaidOutOnce)
{
    struct Layouts : juce::ComponentListener
    {
        // Counts each move or resize of the list, so laying it out for every new preset would give
        // hundreds.
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++count; }
        int count = 0;
    };
    Screen s;
    auto& list = s.view().getActiveContent()->tileList;
    Layouts layouts;
    list.addComponentListener (&layouts);
    for (int i = 0; i < 500; ++i)
        s.t.addPreset (LumoMode::Bass, "Arrived " + juce::String (i));
    MessageLoopWait::runPostedMessages (5000);
    // The counter is destroyed before the screen, so it must be removed from the list first.
    list.removeComponentListener (&layouts);

    // All 500 presets are added before the messages run, so their layouts have to fall together.
    // The bound is 2 and not 1, which leaves room for one further adjustment.
    EXPECT_LE (layouts.count, 2);
    // The 500 new presets join Bass A and Bass B.
    EXPECT_EQ (list.getNumShownEntries(), 502);
    EXPECT_EQ (list.getHeight(), LibraryTileListGrid::getRequiredHeight (list.getWidth(), 502));
    EXPECT_NE (list.getTileForShownEntry (0), nullptr);
    EXPECT_TRUE (s.view().madeByYouPill.isVisible());
}

TEST (PresetLibraryView, OverALoadedLibraryOnlyTheShownPageHasTiles)
{
    PresetTrees t;
    // Makes 1600 presets, so a page that built a tile for each of its 400 would stand out at once.
    for (auto part : { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead })
        for (int i = 0; i < 400; ++i)
            t.addPreset (part, LumoMode::getShortName (part) + " " + juce::String (i));
    ViewController controller;
    preparePresetViews (controller, t.persistent, t.device.runtime);
    t.device.state.setValue ((int) LumoMode::Chords, LumoDeviceProperties::ActiveModePropertyId, false);
    controller.navigateHome (PresetLibraryView::BrenvikViewName);
    settle (controller);
    auto& view = *dynamic_cast<PresetLibraryView*> (controller.getViewStack().front().get());

    // Hidden pooled tiles count too: a page's children are its tiles.
    const auto tilesOfPages = [&]
    {
        // Sorts each page by its number of child components: "0" for none, "v" for 1 to 40, about
        // what a view needs, and "!" for more. The exact number depends on the layout, so it is
        // not checked.
        juce::String counts;
        for (const auto& page : view.getContents())
            counts << (page->tileList.getNumChildComponents() == 0    ? "0"
                       : page->tileList.getNumChildComponents() <= 40 ? "v"
                                                                      : "!");
        return counts;
    };
    EXPECT_EQ (tilesOfPages(), "00v0");

    // A page gets its tiles when it shows, and keeps them while hidden.
    t.device.state.setValue ((int) LumoMode::Drums, LumoDeviceProperties::ActiveModePropertyId, false);
    settle (controller);
    // Drums has got its tiles, and Chords, now hidden, has kept its own. Bass and Lead have never
    // been shown and still have none.
    EXPECT_EQ (tilesOfPages(), "v0v0");
    ASSERT_NE (view.getActiveContent()->tileList.getTileForShownEntry (0), nullptr);
    EXPECT_EQ (view.getActiveContent()->tileList.getTileForShownEntry (0)->nameLabel.getText(), "Drum 0");
}
