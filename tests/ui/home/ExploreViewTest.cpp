/*
 * Opens the explore page in a view controller, clicks its buttons through a window and compares
 * the stack of view names, then checks exact bounds at three page sizes. ExplorePages owns the
 * controller and registers the views by name before it opens the first one. The click test needs
 * OnScreen, because clicks go through the window's hit test, and it settles before reading the
 * stack. The layout test resizes the page and reads the bounds at once.
 */
#include "HomeViewTestSupport.h"

#include "support/DialogTestSupport.h"
#include "ui/home/ExploreView.h"
#include "ui/home/TutorialsView.h"
#include "ui/home/UserSettingsView.h"
#include "ui/home/WhatsNewView.h"

using namespace HomeViewTestSupport;

namespace
{
/** The explore page and its three information pages, real, in a view
    controller on the display; the song library stands in as a test view. */
struct ExplorePages
{
    ExplorePages()
    {
        DialogTestSupport::prepare (controller);
        registerView<ExploreView> (controller, ExploreView::BrenvikViewName);
        registerView<WhatsNewView> (controller, WhatsNewView::BrenvikViewName);
        registerView<TutorialsView> (controller, TutorialsView::BrenvikViewName);
        registerView<UserSettingsView> (controller, UserSettingsView::BrenvikViewName);
        DialogTestSupport::registerScreen (controller, ExploreView::songLibraryViewName, true);
        controller.navigateHome (ExploreView::BrenvikViewName);
    }

    // The cast gives null while another view is on top, so call this with the explore page
    // showing.
    ExploreView& explore() { return *dynamic_cast<ExploreView*> (controller.getTopView()); }

    void settle()
    {
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (5000);
    }

    ViewController controller;
};
} // namespace

TEST (ExploreView, ItsButtonsOpenTheInformationPagesAndTheSongLibrary)
{
    ExplorePages f;
    // Declared after the pages, so the window is removed before the controller it shows is
    // destroyed.
    OnScreen screen (f.controller);
    auto& content = f.explore().getContent();
    const struct
    {
        juce::Button* button;
        juce::String opens;
    } cases[] = {
        { &f.explore().getUserSettingsButton(), "User Settings" },
        { &content.whatsNewButton, "What's New" },
        { &content.tutorialsButton, "Tutorials" },
        { &content.viewAllSongsButton, "SONGS" },
    };
    for (const auto& c : cases)
    {
        // The hit test finds a button only in the visible part of the content. The viewport clamps
        // the position: at 975 x 665 Tutorials starts at 1077, but the view stops at 1330 - 555 =
        // 775, which still shows the button's middle at 1203. User Settings lies outside the
        // viewport and does not move.
        f.explore().getViewport().setViewPosition (0, 0);
        f.explore().getViewport().setViewPosition (0, c.button->getY());
        click (*c.button);
        f.settle();
        EXPECT_EQ (DialogTestSupport::stackNames (f.controller), juce::StringArray (juce::String ("EXPLORE"), c.opens));

        if (auto* page = dynamic_cast<InformationView*> (f.controller.getTopView()))
        {
            EXPECT_EQ (page->getTitleLabel().getText(), c.opens);
            EXPECT_EQ (page->getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, 975, 133));
            click (page->getBackButton());
        }
        else
        {
            f.controller.goBack (false);
        }
        f.settle();
        // The next round calls explore(), which needs the explore page on top again.
        EXPECT_EQ (DialogTestSupport::stackNames (f.controller), juce::StringArray ("EXPLORE")) << c.opens;
    }

    for (auto* song : content.songRow)
    {
        f.explore().getViewport().setViewPosition (0, song->getY());
        click (*song);
    }
    f.settle();
    EXPECT_EQ (DialogTestSupport::stackNames (f.controller), juce::StringArray ("EXPLORE"))
        << "a song button does nothing";
    EXPECT_EQ (content.songRow[4]->getButtonText(), juce::String ("My Song4"));
}

TEST (ExploreView, LaysOutItsBandsForTheWidthAndScrollsOnlyVertically)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        // The numbers follow integer division. The rows above the viewport are height / 12, so 665
        // gives 55 and 11 gives 0. The content is 8 narrower than the page, 975 - 8 = 967, and its
        // bands scale with that width: What's New is 967 / 2 = 483 high, the gap below it 967 / 20
        // = 48, a song 967 / 5 = 193 by 967 / 3 = 322.
        int width, height;
        R userSettings, title, viewport, whatsNew, madeByYou, firstSong, lastSong, viewAll, tutorials;
    } cases[] = {
        // Content 967 wide and 1330 high: the bands need 1562, so Tutorials is cut.
        { 975, 665, R (0, 0, 325, 55), R (0, 55, 975, 55), R (0, 110, 975, 555), R (0, 0, 967, 483),
          R (0, 531, 967, 80), R (0, 611, 193, 322), R (772, 611, 193, 322), R (0, 933, 967, 96),
          R (0, 1077, 967, 253) },
        // A tall page: Tutorials whole, empty below it.
        { 300, 1000, R (0, 0, 100, 83), R (0, 83, 300, 83), R (0, 166, 300, 834), R (0, 0, 292, 146),
          R (0, 160, 292, 24), R (0, 184, 58, 97), R (232, 184, 58, 97), R (0, 281, 292, 29), R (0, 324, 292, 146) },
        // Very small: no heights above, no width for the content.
        { 8, 11, R (0, 0, 2, 0), R (0, 0, 8, 0), R (0, 0, 8, 11), R (0, 0, 0, 0), R (0, 0, 0, 0), R (0, 0, 0, 0),
          R (0, 0, 0, 0), R (0, 0, 0, 0), R (0, 0, 0, 0) },
    };
    for (const auto& c : cases)
    {
        ExplorePages f;
        auto& page = f.explore();
        page.setSize (c.width, c.height);
        auto& content = page.getContent();
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        EXPECT_EQ (page.getUserSettingsButton().getBounds(), c.userSettings);
        EXPECT_EQ (page.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (page.getTitleLabel().getText(), juce::String ("EXPLORE"));
        EXPECT_EQ (page.getViewport().getBounds(), c.viewport);
        // Twice the height of the page, not of the viewport, so the content is the taller one in
        // all three cases.
        EXPECT_EQ (content.getHeight(), 2 * c.height);
        EXPECT_EQ (content.whatsNewButton.getBounds(), c.whatsNew);
        EXPECT_EQ (content.madeByYouLabel.getBounds(), c.madeByYou);
        EXPECT_EQ (content.songRow.getFirst()->getBounds(), c.firstSong);
        EXPECT_EQ (content.songRow.getLast()->getBounds(), c.lastSong);
        EXPECT_EQ (content.viewAllSongsButton.getBounds(), c.viewAll);
        EXPECT_EQ (content.tutorialsButton.getBounds(), c.tutorials);
        EXPECT_FALSE (page.getViewport().isHorizontalScrollBarShown());
    }
}
