/*
 * Tests dialogs from the layout of a single panel up to keyboard handling in a real window. The
 * content tests put a dialog content into a Host of known size and check panel bounds, button
 * positions and which clicks close it. The controller tests open views on a ViewController, run a
 * dialog's navigate-out action or press Escape, and compare the view names left on the stack once
 * transitions have settled. Small dialog and screen classes defined here supply a chosen panel
 * height, closing counters and text fields that compete for the focus.
 */
#include "support/DialogTestSupport.h"
#include "ui/framework/BrenvikFullViewWithBack.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
// Counts a closing in two places: the close callback increments the caller's counter, and the
// onClose override increments its own, so a test can see that both ran. The counter is used
// through a raw pointer without a null check and must outlive the content.
class SheetContent : public BrenvikDialogContent
{
public:
    SheetContent (float proportionToUse, int* closedCount)
        : BrenvikDialogContent ([closedCount] { ++*closedCount; }, {}, {}, {}), proportion (proportionToUse)
    {
    }
    float getHeightProportion() const override { return proportion; }
    void onClose() override { ++onCloseCount; }

    const float proportion;
    int onCloseCount = 0;
};

/** A parent of the dialog's size, as the view controller gives it. */
struct Host
{
    // The parent does not own the content. Tests declare the content before the Host, so the
    // parent is destroyed first and the content is still alive when it is detached.
    explicit Host (juce::Component& content, int w = 1000, int h = 700)
    {
        parent.setBounds (0, 0, w, h);
        parent.addAndMakeVisible (content);
        content.setBounds (0, 0, w, h);
    }
    juce::Component parent;
};
} // namespace

TEST (BrenvikDialogContent, BottomSheetTakesItsShareOfTheHeight)
{
    // The panel sits at the bottom and its height is the proportion of the parent's: 0.5 of 700 is
    // 350, so it starts at y = 350. A proportion above 1 is capped, so 2.0 gives the same full
    // panel as 1.0.
    const struct
    {
        float proportion;
        juce::Rectangle<float> panel;
    } cases[] = {
        { 0.5f, { 0.0f, 350.0f, 1000.0f, 350.0f } },
        { 1.0f, { 0.0f, 0.0f, 1000.0f, 700.0f } },
        { 2.0f, { 0.0f, 0.0f, 1000.0f, 700.0f } },
    };

    for (const auto& c : cases)
    {
        int closed = 0;
        SheetContent content (c.proportion, &closed);
        Host host (content);
        EXPECT_EQ (content.getOpaqueBounds(), c.panel) << c.proportion;
        // The close button moves with the panel, 16 from the left and 13 below the panel's top, so
        // for the half-height sheet it lies at y = 363.
        EXPECT_EQ (content.getCloseButton().getBounds(), juce::Rectangle<int> (16, (int) c.panel.getY() + 13, 30, 30));
    }
}

TEST (BrenvikDialogContent, ClicksOutsideThePanelCloseItOnce)
{
    // Panel (0, 350, 1000, 350): left and top edges are inside, right and bottom outside.
    const struct
    {
        float x, y;
        bool closes;
    } cases[] = {
        { 0.0f, 350.0f, false },  { 500.0f, 600.0f, false }, { 999.0f, 699.0f, false },
        { 500.0f, 349.0f, true }, { 1000.0f, 500.0f, true }, { 500.0f, 700.0f, true },
    };

    for (const auto& c : cases)
    {
        // Each click gets a new content, because a content that has closed stays closed.
        int closed = 0;
        SheetContent content (0.5f, &closed);
        Host host (content);
        content.mouseUp (mouseUpAt (content, c.x, c.y));
        EXPECT_EQ (closed, c.closes ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ (content.isClosed(), c.closes);
    }

    // Two outside clicks and then the close button all ask for the same closing. Only the first
    // may take effect, so the callback and onClose each run once.
    int closed = 0;
    SheetContent content (0.5f, &closed);
    Host host (content);
    content.mouseUp (mouseUpAt (content, 10.0f, 10.0f));
    content.mouseUp (mouseUpAt (content, 10.0f, 10.0f));
    content.getCloseButton().onClick();
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (content.onCloseCount, 1);
}

TEST (BrenvikOkCancelDialogContent, CardIsCentredAndButtonsRunEveryTime)
{
    int ok = 0, cancel = 0;
    BrenvikOkCancelDialogContent content (
        {}, {}, {}, [&] { ++ok; }, [&] { ++cancel; });
    Host host (content);

    // The 305 by 167 card is centred in 1000 by 700: (1000 - 305) / 2 = 347.5 and (700 - 167) / 2
    // = 266.5.
    EXPECT_EQ (content.getOpaqueBounds(), juce::Rectangle<float> (347.5f, 266.5f, 305.0f, 167.0f));
    // Cancel spans 368 to 496 and OK starts at 504, which leaves a gap of 8 between the two
    // buttons.
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (504, 370, 128, 32));
    EXPECT_EQ (content.getCancelButton().getX(), 368);
    EXPECT_EQ (content.getCancelButton().getWidth(), 128);
    EXPECT_EQ (content.getTitleLabel().getBounds().getHeight(), 22);
    EXPECT_FALSE (content.getCloseButton().isVisible());

    // Unlike closing a sheet, these buttons are not limited to one run: two rounds give two calls
    // each, and the content does not count as closed afterwards.
    for (int i = 0; i < 2; ++i)
    {
        content.getOkButton().onClick();
        content.getCancelButton().onClick();
    }
    EXPECT_EQ (ok, 2);
    EXPECT_EQ (cancel, 2);
    EXPECT_FALSE (content.isClosed());

    // A window narrower than the card still lays out the full card.
    Host narrow (content, 200, 700);
    // Adding the content to the second Host moves it out of the first. The card keeps its width of
    // 305 and stays centred, so its left edge is at (200 - 305) / 2 = -52.5, outside the window.
    EXPECT_LT (content.getOpaqueBounds().getX(), 0.0f);
    EXPECT_EQ (content.getOpaqueBounds().getWidth(), 305.0f);
}

TEST (BrenvikDialog, NavigateOutRulesUnwindTheStack)
{
    // Stacks are listed from the bottom up, and the dialog is opened on top of "below". Going back
    // once removes the dialog, going back twice also removes the view under it, but the bottom
    // view stays: with only Slider below, both rules end at Slider. With dontGoBack the dialog
    // itself remains.
    const struct
    {
        NavigateOutProperty::Id rule;
        std::vector<const char*> below;
        juce::StringArray expected;
    } cases[] = {
        { NavigateOutProperty::goBackOnce, { "Slider", "A" }, { "Slider", "A" } },
        { NavigateOutProperty::goBackTwice, { "Slider", "A" }, { "Slider" } },
        { NavigateOutProperty::goBackTwice, { "Slider", "A", "B" }, { "Slider", "A" } },
        { NavigateOutProperty::goBackTwice, { "Slider" }, { "Slider" } },
        { NavigateOutProperty::dontGoBack, { "Slider" }, { "Slider", "Progress Dialog" } },
    };

    for (const auto& c : cases)
    {
        ViewController controller;
        prepare (controller);
        controller.navigateHome (c.below.front());
        // Starts at 1 because the first name was already opened as the home view.
        for (size_t i = 1; i < c.below.size(); ++i)
            open (controller, c.below[i]);
        open (controller, "Progress Dialog", true);

        auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
        ASSERT_NE (dialog, nullptr);
        // makeNavigateOut only returns the action; the second pair of parentheses runs it.
        dialog->makeNavigateOut (c.rule)();
        settle (controller);

        EXPECT_EQ (stackNames (controller), c.expected) << (int) c.rule << " over " << c.below.size();
    }
}

TEST (BrenvikDialog, NavigateOutWithoutControllerDoesNothing)
{
    // The dialog is built directly and not placed on a controller, so there is no stack to go back
    // on. The test passes if running both actions does not crash.
    BrenvikViewProperties properties ("Progress Dialog", TransitionProperty::easeBottom, true);
    TestDialog dialog (properties.valueTree, {}, {});
    for (auto rule : { NavigateOutProperty::goBackOnce, NavigateOutProperty::goBackTwice })
        dialog.makeNavigateOut (rule)();
    SUCCEED();
}

TEST (BrenvikFullViewWithBack, BackButtonSitsInTheTopLeftCorner)
{
    // The button is normally at x = 6. In a view 30 wide that would put its right edge at 34, past
    // the border, so x = 1 is expected there, which leaves 1 on either side of the 28 wide button.
    const struct
    {
        int w, h;
        juce::Rectangle<int> button;
    } cases[] = {
        { 975, 665, { 6, 14, 28, 28 } },
        { 39, 56, { 6, 14, 28, 28 } },
        { 30, 56, { 1, 14, 28, 28 } },
    };

    for (const auto& c : cases)
    {
        BrenvikFullViewWithBack view (BrenvikViewProperties ("What's New").valueTree, {}, {});
        view.setSize (c.w, c.h);
        EXPECT_EQ (view.getBackButton().getBounds(), c.button) << c.w << "x" << c.h;
    }
}

namespace
{
/** A sheet with a text field of its own, closing by its navigate-out. */
class FieldDialog : public BrenvikDialog
{
public:
    struct Content : BrenvikDialogContent
    {
        using BrenvikDialogContent::BrenvikDialogContent;
        float getHeightProportion() const override { return 0.5f; }
        // Insets the field by 60 from the visible panel and not from the whole content, which also
        // covers the area above the sheet.
        void resizedDerived() override { field.setBounds (getOpaqueBounds().toNearestInt().reduced (60)); }
        juce::TextEditor field;
    };

    FieldDialog (const juce::ValueTree& v, const juce::ValueTree& p, const juce::ValueTree& r) : BrenvikDialog (v, p, r)
    {
        // The dialog's navigate-out action becomes the sheet's close callback, so closing the
        // sheet takes the dialog off the controller's stack.
        auto sheet = std::make_unique<Content> (extractNavigateOut(), v, p, r);
        // Has to happen before the move below, which leaves the sheet pointer null.
        sheet->addAndMakeVisible (sheet->field);
        setDialogContent (std::move (sheet));
    }
    // The unchecked cast holds because the constructor installs a Content; installing another type
    // of content would break it.
    juce::TextEditor& field() { return static_cast<Content*> (getDialogContent())->field; }
};

/** A screen with a search field, which keeps Escape for itself when focused. */
class SearchScreen : public BrenvikView
{
public:
    SearchScreen (const juce::ValueTree& v, const juce::ValueTree& p, const juce::ValueTree& r) : BrenvikView (v, p, r)
    {
        addAndMakeVisible (search);
    }
    bool canGoBack() override { return false; }
    void resized() override { search.setBounds (10, 10, 200, 30); }
    juce::TextEditor search;
};
} // namespace

TEST (BrenvikDialog, AnOpeningDialogTakesTheFocusAndEscapeClosesItAlsoFromItsTextField)
{
    ViewController controller;
    prepare (controller);
    controller.registerView ("Search",
                             [] (auto& v, auto& p, auto& r) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<SearchScreen> (v, p, r); });
    controller.registerView ("Field Dialog",
                             [] (auto& v, auto& p, auto& r) -> std::unique_ptr<BrenvikView>
                             { return std::make_unique<FieldDialog> (v, p, r); });
    // Keyboard focus and the key press below need a native window, and addToDesktop creates the
    // peer for it.
    controller.addToDesktop (0);
    controller.setVisible (true);
    controller.navigateHome ("Search");
    auto* screen = dynamic_cast<SearchScreen*> (controller.getTopView());
    ASSERT_NE (screen, nullptr);
    auto* peer = controller.getPeer();
    ASSERT_NE (peer, nullptr);

    for (bool fromItsField : { false, true })
    {
        SCOPED_TRACE (fromItsField ? "from the dialog's field" : "right after it opened");
        // The search field holds the focus first, so the dialog has to take it away from another
        // text field and not merely find it free.
        screen->search.grabKeyboardFocus();
        ASSERT_TRUE (screen->search.hasKeyboardFocus (false));

        controller.navigateTo (BrenvikViewProperties ("Field Dialog", TransitionProperty::easeBottom, true).valueTree);
        auto* dialog = dynamic_cast<FieldDialog*> (controller.getTopView());
        ASSERT_NE (dialog, nullptr);
        // True also accepts focus on a child of the dialog, while false further down demands the
        // field itself. This is checked before settling, so the dialog must have the focus as soon
        // as it is opened.
        EXPECT_TRUE (dialog->hasKeyboardFocus (true));
        if (fromItsField)
        {
            settle (controller);
            dialog->field().grabKeyboardFocus();
            ASSERT_TRUE (dialog->field().hasKeyboardFocus (false));
        }

        // Sending the key through the peer takes the route of a real key press, by way of the
        // focused component. In the first pass it arrives before the opening transition has been
        // settled.
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
        settle (controller);
        EXPECT_EQ (stackNames (controller), juce::StringArray ("Search"));
    }
    controller.removeFromDesktop();
}
