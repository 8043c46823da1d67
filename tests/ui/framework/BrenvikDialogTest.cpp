#include "ui/framework/BrenvikFullViewWithBack.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"
#include "ui/framework/DialogTestSupport.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;

namespace
{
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
        EXPECT_EQ (content.getCloseButton().getBounds(),
                   juce::Rectangle<int> (16, (int) c.panel.getY() + 13, 30, 30));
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
        int closed = 0;
        SheetContent content (0.5f, &closed);
        Host host (content);
        content.mouseUp (mouseUpAt (content, c.x, c.y));
        EXPECT_EQ (closed, c.closes ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ (content.isClosed(), c.closes);
    }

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

    EXPECT_EQ (content.getOpaqueBounds(), juce::Rectangle<float> (347.5f, 266.5f, 305.0f, 167.0f));
    EXPECT_EQ (content.getOkButton().getBounds(), juce::Rectangle<int> (504, 370, 128, 32));
    EXPECT_EQ (content.getCancelButton().getX(), 368);
    EXPECT_EQ (content.getCancelButton().getWidth(), 128);
    EXPECT_EQ (content.getTitleLabel().getBounds().getHeight(), 22);
    EXPECT_FALSE (content.getCloseButton().isVisible());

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
    EXPECT_LT (content.getOpaqueBounds().getX(), 0.0f);
    EXPECT_EQ (content.getOpaqueBounds().getWidth(), 305.0f);
}

TEST (BrenvikDialog, NavigateOutRulesUnwindTheStack)
{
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
        for (size_t i = 1; i < c.below.size(); ++i)
            open (controller, c.below[i]);
        open (controller, "Progress Dialog", true);

        auto* dialog = dynamic_cast<BrenvikDialog*> (controller.getTopView());
        ASSERT_NE (dialog, nullptr);
        dialog->makeNavigateOut (c.rule)();
        settle (controller);

        EXPECT_EQ (stackNames (controller), c.expected) << (int) c.rule << " over " << c.below.size();
    }
}

TEST (BrenvikDialog, NavigateOutWithoutControllerDoesNothing)
{
    BrenvikViewProperties properties ("Progress Dialog", TransitionProperty::easeBottom, true);
    TestDialog dialog (properties.valueTree, {}, {});
    for (auto rule : { NavigateOutProperty::goBackOnce, NavigateOutProperty::goBackTwice })
        dialog.makeNavigateOut (rule)();
    SUCCEED();
}

TEST (BrenvikFullViewWithBack, BackButtonSitsInTheTopLeftCorner)
{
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
