#include "ui/framework/DragScrollableText.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, float y, juce::Time when)
{
    const juce::Point<float> p { 50.0f, y };
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when, p, when, 1,
                             false);
}

/** A 200 x 100 message holding the given number of lines, laid out as the
    dialog does (twice, so the editor's width is known when it is measured). */
struct TextFixture
{
    explicit TextFixture (int lines)
    {
        text.getTextEditor().setFont (juce::Font (15.0f));
        juce::StringArray rows;
        for (int i = 0; i < lines; ++i)
            rows.add ("Line " + juce::String (i + 1));
        text.setText (rows.joinIntoString ("\n"));
        text.setSize (200, 100);
        text.resized();
        overlay().getAnimator().setManualFrameStep (true);
    }

    VerticalScrollOverlay& overlay() { return text.getOverlay(); }
    double position() { return overlay().getPosition(); }
    int editorY() { return text.getTextEditor().getY(); }

    /** A press at y, one drag event every stepMs moving dy each, and a release. */
    void gesture (float y, float dy, int events, int stepMs)
    {
        auto t = start;
        overlay().mouseDown (mouseAt (overlay(), y, t));
        for (int i = 1; i <= events; ++i)
        {
            t = t + juce::RelativeTime::milliseconds (stepMs);
            overlay().mouseDrag (mouseAt (overlay(), y + dy * (float) i, t));
        }
        overlay().mouseUp (mouseAt (overlay(), y + dy * (float) events, t));
        start = t + juce::RelativeTime::seconds (1.0);
    }

    DragScrollableText text;
    juce::Time start { juce::Time::getCurrentTime() };
};
} // namespace

TEST (DragScrollableText, FlingKeepsScrollingSlowingEveryFrame)
{
    TextFixture f (400);
    const double limit = f.overlay().getLimits().getEnd();
    ASSERT_GT (limit, 2000.0);

    // A fast flick upwards: 20 px every 10 ms.
    f.gesture (90.0f, -20.0f, 8, 10);
    const double released = f.position();
    EXPECT_DOUBLE_EQ (released, 160.0);
    ASSERT_TRUE (f.overlay().isMoving());

    std::vector<double> positions { released };
    for (int frame = 0; frame < 2000 && f.overlay().isMoving(); ++frame)
    {
        f.overlay().getAnimator().stepFrame();
        positions.push_back (f.position());
        EXPECT_EQ (f.editorY(), -(int) f.position());
    }
    EXPECT_FALSE (f.overlay().isMoving());

    // Travel per frame shrinks by the friction (0.96) until the motion stops.
    int checked = 0;
    for (size_t i = 2; i < positions.size(); ++i)
    {
        const double before = positions[i - 1] - positions[i - 2];
        const double now = positions[i] - positions[i - 1];
        EXPECT_GE (now, 0.0);
        if (before > 1.0 && now > 0.0)
        {
            EXPECT_NEAR (now / before, 0.96, 0.005) << "frame " << i;
            ++checked;
        }
    }
    EXPECT_GT (checked, 50);
    // 2000 px/s at release, 0.96 per 60th of a second: about 800 px more.
    EXPECT_NEAR (f.position() - released, 2000.0 * 0.96 / (0.04 * 60.0), 5.0);
}

TEST (DragScrollableText, FlingStopsAtTheLastLineWithoutBouncing)
{
    TextFixture f (20);
    const double limit = f.overlay().getLimits().getEnd();
    ASSERT_GT (limit, 100.0);
    ASSERT_LT (limit, 600.0);

    f.gesture (90.0f, -20.0f, 8, 10);
    double previous = f.position();
    int frames = 0;
    while (f.overlay().isMoving() && frames++ < 2000)
    {
        f.overlay().getAnimator().stepFrame();
        EXPECT_GE (f.position(), previous);
        EXPECT_LE (f.position(), limit);
        previous = f.position();
    }
    EXPECT_DOUBLE_EQ (f.position(), limit);
    EXPECT_EQ (f.editorY(), -(int) limit);

    // Flung back down, it stops at the top.
    f.gesture (10.0f, 20.0f, 8, 10);
    while (f.overlay().isMoving() && frames++ < 4000)
        f.overlay().getAnimator().stepFrame();
    EXPECT_DOUBLE_EQ (f.position(), 0.0);
}

TEST (DragScrollableText, SmallPressesAreClicksAndSlowDragsMoveTheWholeWay)
{
    TextFixture f (400);
    int clicks = 0;
    f.overlay().onClick = [&] (const juce::MouseEvent&) { ++clicks; };

    // Three small drag events over 10 px: a click that moves nothing.
    f.gesture (50.0f, -10.0f / 3.0f, 3, 20);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (f.position(), 0.0);

    // A slow drag of 40 px over 20 events: the first four are caught up.
    f.gesture (80.0f, -2.0f, 20, 100);
    EXPECT_EQ (clicks, 1);
    EXPECT_DOUBLE_EQ (f.position(), 40.0);
    EXPECT_EQ (f.editorY(), -40);
    // 20 px/s at release: the momentum dies out within a few frames.
    for (int i = 0; i < 200 && f.overlay().isMoving(); ++i)
        f.overlay().getAnimator().stepFrame();
    EXPECT_NEAR (f.position(), 40.0 + 20.0 * 0.96 / 2.4, 0.5);

    // Wheel: 100 px per unit of delta, towards the end for a negative delta.
    const double before = f.position();
    f.overlay().mouseWheelMove (mouseAt (f.overlay(), 50.0f, f.start),
                                juce::MouseWheelDetails { 0.0f, -0.5f, false, false, false });
    EXPECT_DOUBLE_EQ (f.position(), before + 50.0);
}

TEST (DragScrollableText, ShortTextStaysAtTheTop)
{
    TextFixture f (2);
    f.gesture (90.0f, -20.0f, 8, 10);
    EXPECT_NE (f.position(), 0.0); // the default limits allow it
    EXPECT_EQ (f.editorY(), 0);
}
