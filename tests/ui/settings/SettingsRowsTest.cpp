/*
 * Checks the building blocks of the settings pages on their own, without device trees or a window.
 * Each row is given a size, which lays out its children, and the exact bounds, colours, selection
 * or mouse handling are then compared.
 */
#include "ui/settings/LabelAndMultipleButtons.h"
#include "ui/settings/LabelAndSingleButton.h"
#include "ui/settings/LabelAndSingleToggleButton.h"
#include "ui/settings/SettingsRowLayout.h"
#include "ui/settings/TwoLabelRow.h"

#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

// The caption gets whatever width the control leaves over, and never less than zero.
TEST (SettingsRows, TheSwitchAndTheButtonSitAtTheRightEndAndKeepTheirSizeInNarrowRows)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> control, caption;
    } cases[] = {
        { 400, 45, { 350, 8, 50, 30 }, { 0, 0, 350, 45 } },
        { 50, 30, { 0, 0, 50, 30 }, { 0, 0, 0, 30 } },
        { 30, 45, { -10, 8, 50, 30 }, { 0, 0, 0, 45 } }, // centred on a row narrower than itself
    };
    for (const auto& c : cases)
    {
        LabelAndSingleToggleButton toggleRow ("Auto Power-off");
        LabelAndSingleButton buttonRow ("Re-scan Lumo 2 device", "SCAN");
        toggleRow.setSize (c.width, c.height);
        buttonRow.setSize (c.width, c.height);
        EXPECT_EQ (toggleRow.toggle.getBounds(), c.control) << c.width;
        EXPECT_EQ (buttonRow.button.getBounds(), c.control) << c.width;
        EXPECT_EQ (toggleRow.label.getBounds(), c.caption) << c.width;
        EXPECT_EQ (buttonRow.label.getBounds(), c.caption) << c.width;
    }
}

TEST (SettingsRows, ThePushButtonIsBlueOnlyWhileHeldDown)
{
    LabelAndSingleButton row ("Re-scan Lumo 2 device", "SCAN");
    row.setSize (400, 45);
    EXPECT_EQ (row.button.getButtonText(), "SCAN");

    // Paints only the button's background into a cleared image of the button's size and samples
    // the middle. The red passed in must not appear, since the look chooses its own colours.
    auto colourWhen = [&row] (bool hovered, bool down)
    {
        juce::Image image (juce::Image::ARGB, 50, 30, true);
        juce::Graphics g (image);
        row.buttonLookAndFeel.drawButtonBackground (g, row.button, juce::Colours::red, hovered, down);
        return image.getPixelAt (25, 15);
    };
    EXPECT_EQ (colourWhen (false, false), juce::Colour (0xff323232));
    // Hovering alone must look the same as resting. Only being held down changes the colour.
    EXPECT_EQ (colourWhen (true, false), juce::Colour (0xff323232));
    EXPECT_EQ (colourWhen (true, true), juce::Colour (0xff1ebeff));
}

TEST (SettingsRows, EveryReleaseOnANameValueRowReachesItsCallback)
{
    TwoLabelRow row ("Serial Number");
    row.setSize (400, 45);
    // JUCE finds no component at a point inside an invisible one, so the hit tests below need the
    // row to be visible.
    row.setVisible (true);
    row.valueLabel.setText ("PV20000001", juce::dontSendNotification);
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 200, 45));
    EXPECT_EQ (row.valueLabel.getBounds(), juce::Rectangle<int> (200, 0, 200, 45));
    EXPECT_EQ (row.valueLabel.findColour (juce::Label::textColourId), juce::Colour (0x78ffffff));

    // Clicks on either text land on the row itself.
    EXPECT_EQ (row.getComponentAt (10, 20), &row);
    EXPECT_EQ (row.getComponentAt (390, 20), &row);

    juce::Array<juce::ModifierKeys> seen;
    row.onMouseUp = [&seen] (const juce::MouseEvent& e) { seen.add (e.mods); };
    const auto now = juce::Time::getCurrentTime();
    // The event is built by hand and passed straight to the row. The right button is included
    // because callers tell the buttons apart by the modifiers they receive.
    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
        row.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 390.0f, 20.0f },
                                       juce::ModifierKeys (button), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now,
                                       { 390.0f, 20.0f }, now, 1, false));
    ASSERT_EQ (seen.size(), 2);
    EXPECT_TRUE (seen[1].isRightButtonDown());
}

TEST (SettingsRows, AMultipleChoiceRowPutsItsCaptionAboveEqualButtonsOfOneRadioGroup)
{
    LabelAndMultipleButtons row ("Pitch bend scale", { "0%", "25%", "75%", "100%" });
    row.setSize (400, 90);
    EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (0, 0, 400, 44));
    // Four buttons share the 400 pixels, 100 each without gaps, so button 2 starts at 200. They
    // end at 51 + 30 = 81 of the row's 90.
    for (size_t i = 0; i < row.buttons.size(); ++i)
        EXPECT_EQ (row.buttons[i]->getBounds(), juce::Rectangle<int> (100 * (int) i, 51, 100, 30)) << i;
    // A new row has its first button on before anyone selects one.
    EXPECT_EQ (row.getSelectedIndex(), 0);
    // Only neighbours are joined, so the first button keeps its free left edge.
    EXPECT_FALSE (row.buttons[0]->isConnectedOnLeft());
    EXPECT_TRUE (row.buttons[3]->isConnectedOnLeft());

    row.selectButton (2);
    EXPECT_EQ (row.getSelectedIndex(), 2) << "selecting one deselects the others";
    // Valid indices run from 0 to 3. One past the end is ignored and does not clear the selection.
    row.selectButton (4);
    EXPECT_EQ (row.getSelectedIndex(), 2) << "no button beyond the row";
}
