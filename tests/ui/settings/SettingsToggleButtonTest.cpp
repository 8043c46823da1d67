#include "ui/settings/LabelAndSingleToggleButton.h"

#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A switch row with its reports recorded. */
struct ToggleRow
{
    ToggleRow()
    {
        row.setBounds (0, 0, 400, 45);
        row.toggle.onStateChange = [this] (bool on) { reports.push_back (on); };
    }

    /** A press on the switch released at (x, y) of the switch. */
    void clickAt (float x = 25.0f, float y = 15.0f)
    {
        row.toggle.mouseUp (DialogTestSupport::mouseUpAt (row.toggle, x, y));
    }

    /** Opacity the switch draws its knob with, read from a snapshot. */
    float knobAlpha()
    {
        auto image = row.toggle.createComponentSnapshot (row.toggle.getLocalBounds());
        float alpha = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, image.getPixelAt (x, y).getFloatAlpha());
        return alpha;
    }

    LabelAndSingleToggleButton row { "Haptic Feedback" };
    std::vector<bool> reports;
};
} // namespace

TEST (SettingsToggleButton, AClickFlipsAndReportsUnlessInactive)
{
    ToggleRow t;
    t.clickAt();
    t.clickAt (400.0f, -30.0f); // released far outside the switch: still a click
    EXPECT_EQ (t.reports, (std::vector<bool> { true, false }));
    EXPECT_NEAR (t.knobAlpha(), 1.0f, 0.02f);

    t.row.toggle.makeInactiveFor (1000);
    t.clickAt();
    EXPECT_EQ (t.reports.size(), 2u) << "an inactive switch calls nothing";
    EXPECT_FALSE (t.row.toggle.getIsOn());
    EXPECT_NEAR (t.knobAlpha(), SettingsToggleButton::inactiveOpacity, 0.02f);

    // The shown state may change meanwhile; the inactive time goes on.
    t.row.toggle.setOn (true);
    EXPECT_TRUE (t.row.toggle.getIsOn());
    EXPECT_TRUE (t.row.toggle.getIsInactive());
    t.clickAt();
    EXPECT_EQ (t.reports.size(), 2u);

    ASSERT_TRUE (t.row.toggle.isInactiveTimerRunning());
    t.row.toggle.timerCallback();
    EXPECT_FALSE (t.row.toggle.isInactiveTimerRunning());
    t.clickAt();
    EXPECT_EQ (t.reports, (std::vector<bool> { true, false, false }));
}

TEST (SettingsToggleButton, ADisabledRowMakesItsSwitchInactiveUntilEnabledAgain)
{
    ToggleRow t;
    t.row.setEnabled (false);
    EXPECT_TRUE (t.row.toggle.getIsInactive());
    EXPECT_NEAR (t.knobAlpha(), SettingsToggleButton::inactiveOpacity, 0.02f);
    t.clickAt();
    EXPECT_TRUE (t.reports.empty());

    // One flag serves both: enabling ends a running inactive time too.
    t.row.toggle.makeInactiveFor (1000);
    t.row.setEnabled (true);
    EXPECT_FALSE (t.row.toggle.getIsInactive());
    t.clickAt();
    EXPECT_EQ (t.reports, (std::vector<bool> { true }));
}

TEST (SettingsToggleButton, TheKnobIsOnTheRightWhenOnAndOnTheLeftWhenOff)
{
    ToggleRow t;
    auto knobSide = [&t]
    {
        auto image = t.row.toggle.createComponentSnapshot (t.row.toggle.getLocalBounds());
        const int y = image.getHeight() / 2;
        const auto left = image.getPixelAt (image.getWidth() / 4, y);
        const auto right = image.getPixelAt (image.getWidth() * 3 / 4, y);
        return right.getBrightness() > left.getBrightness() ? juce::String ("right") : juce::String ("left");
    };
    EXPECT_EQ (knobSide(), "left");
    t.row.toggle.setOn (true);
    EXPECT_EQ (knobSide(), "right");
}
