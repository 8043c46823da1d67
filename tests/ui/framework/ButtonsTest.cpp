/*
 * Exercises the helpers that set up buttons and text editors, then the button classes themselves,
 * through their public state instead of rendered pixels. Layout checks give a component a size and
 * compare the rectangles it works out. Where an editor or button does its work through a posted
 * message, the test pumps the message loop before it looks at the result. The components are
 * locals, so each parent is declared before its children and outlives them.
 */
#include "BinaryData.h"
#include "support/MessageLoopWait.h"
#include "ui/framework/BrenvikPillButton.h"
#include "ui/framework/DoubleTextButton.h"
#include "ui/framework/DrawableButtonNoBackground.h"
#include "ui/framework/IconAndTextButton.h"
#include "ui/framework/TextButtonWithDrawableOnRight.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ValueTreeImageButton.h"
#include "ui/framework/ViewController.h"

#include <gtest/gtest.h>

TEST (UiHelpers, SetupKeepsAnEarlierHandlerWhenGivenNone)
{
    juce::Component parent;
    juce::TextButton button;
    int earlier = 0, later = 0;
    button.onClick = [&] { ++earlier; };

    // A nullptr handler means "leave onClick alone", so the earlier lambda still runs; the second
    // call below passes a real handler and has that one run instead.
    UiHelpers::setupButton (parent, button, "OK", nullptr);
    button.onClick();
    EXPECT_EQ (earlier, 1);
    EXPECT_EQ (button.getButtonText(), "OK");
    EXPECT_EQ (button.getParentComponent(), &parent);
    EXPECT_TRUE (button.isVisible() && button.isAlwaysOnTop());

    UiHelpers::setupButton (parent, button, "OK", [&] { ++later; });
    button.onClick();
    EXPECT_EQ (later, 1);

    juce::TextEditor editor;
    juce::StringArray changes;
    editor.onTextChange = [&] { changes.add ("earlier " + editor.getText()); };
    UiHelpers::setupTextEditor (parent, editor, "Title", nullptr, juce::Justification::centred);
    MessageLoopWait::runPostedMessages (5000); // the editor reports changes as a message
    EXPECT_EQ (changes, juce::StringArray ("earlier Title"));
    EXPECT_TRUE (editor.getClicksOutsideDismissVirtualKeyboard());
}

TEST (UiHelpers, RadioRowConnectsAllButTheFirstAndSelectsOne)
{
    juce::Component row;
    ButtonRowLookAndFeel rowLook;
    juce::TextButton buttons[3];
    for (int i = 0; i < 3; ++i)
        UiHelpers::setupRadioButton (row, buttons[i], 42, "B" + juce::String (i), rowLook, nullptr, i > 0);

    // Only the left side of buttons 1 and 2 is joined, which leaves button 0 as the rounded start
    // of the row.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (buttons[i].isConnectedOnLeft(), i > 0) << i;
        EXPECT_EQ (buttons[i].findColour (juce::TextButton::textColourOffId), juce::Colour (0x54ffffff)) << i;
        EXPECT_EQ (&buttons[i].getLookAndFeel(), &rowLook);
    }

    // Radio behaviour needs the same parent and the same group id, here row and 42. Turning on
    // button 2 therefore switches button 0 off, even with dontSendNotification.
    buttons[0].setToggleState (true, juce::dontSendNotification);
    buttons[2].setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (buttons[0].getToggleState());
    EXPECT_FALSE (buttons[1].getToggleState());
    EXPECT_TRUE (buttons[2].getToggleState());
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

TEST (Buttons, LayoutsAndFontsFollowTheirSize)
{
    BrenvikPillButton pill;
    pill.setSize (90, 30);
    // Casting to a reference throws std::bad_cast if the pill has some other look and feel, so the
    // test fails here instead of going on.
    auto& pillLook = dynamic_cast<BrenvikPillButton::BrenvikPillButtonLookAndFeel&> (pill.getLookAndFeel());
    EXPECT_FLOAT_EQ (pillLook.getTextButtonFont (pill, 30).getHeight(), 15.0f);
    EXPECT_EQ (pill.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff1dafe7));

    DoubleTextButton two;
    // A height of 100 splits into 55 for the upper label and 45 for the lower one, with no gap
    // between them.
    two.setSize (80, 100);
    EXPECT_EQ (two.upperLabel.getBounds(), juce::Rectangle<int> (0, 0, 80, 55));
    EXPECT_EQ (two.lowerLabel.getBounds(), juce::Rectangle<int> (0, 55, 80, 45));

    IconAndTextButton icon;
    icon.setSize (80, 100);
    EXPECT_EQ (icon.iconArea, juce::Rectangle<float> (0.0f, 13.0f, 80.0f, 34.0f));
    EXPECT_EQ (icon.label.getY(), 55);

    // The expected boxes agree with a right edge at width - 16 - indent and a 20 px slot shrunk by
    // the indent on each side. For 300x50 with indent 3 the right edge is 281, the width 20 - 6 =
    // 14 and the height 50 - 6 = 44. A row 10 wide or 4 high would give a negative size, which is
    // expected as zero.
    const struct
    {
        int w, h, indent;
        juce::Rectangle<float> image;
    } rows[] = {
        { 10, 40, 0, { 0.0f, 0.0f, 0.0f, 40.0f } },
        { 36, 40, 0, { 0.0f, 0.0f, 20.0f, 40.0f } },
        { 300, 50, 3, { 267.0f, 3.0f, 14.0f, 44.0f } },
        { 300, 4, 3, { 267.0f, 3.0f, 14.0f, 0.0f } },
    };
    for (const auto& r : rows)
    {
        TextButtonWithDrawableOnRight row ("row", juce::Justification::centredLeft);
        row.setEdgeIndent (r.indent);
        row.setSize (r.w, r.h);
        EXPECT_EQ (row.getImageBounds(), r.image) << r.w << "x" << r.h;
    }
}

TEST (Buttons, DrawableWithoutBackgroundAppearsRecolouredInsideAController)
{
    const auto glyph = []
    { return juce::Drawable::createFromImageData (BinaryData::Glyphs_Close_svg, BinaryData::Glyphs_Close_svgSize); };

    ViewController controller;
    auto button = std::make_unique<DrawableButtonNoBackground> ("x", glyph());
    // Pumping messages while the button has no parent shows that construction alone does not
    // produce an image.
    MessageLoopWait::runPostedMessages (5000);
    EXPECT_EQ (button->getNormalImage(), nullptr);

    controller.addAndMakeVisible (*button);
    // Hiding and showing triggers a visibility change inside the controller. The image is expected
    // right after it, with no further message pumping.
    button->setVisible (false);
    button->setVisible (true);
    ASSERT_NE (button->getNormalImage(), nullptr);

    // A drawing with black parts shows them white in the dark mode.
    juce::DrawablePath dot;
    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    dot.setPath (circle);
    dot.setFill (juce::Colours::black);
    DrawableButtonNoBackground black ("dot", dot.createCopy());
    controller.addAndMakeVisible (black);
    MessageLoopWait::runPostedMessages (5000); // the pass posted at construction
    auto* shown = dynamic_cast<juce::DrawablePath*> (black.getNormalImage());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getFill().colour, juce::Colours::white);
}

TEST (Buttons, TreeImageButtonCallsBackWithItsTree)
{
    ValueTreeImageButton cover;
    int calls = 0;
    // onClick must already be filled in by the constructor, since calling an empty std::function
    // throws. With no onTreeClick set, the click has to pass without effect.
    cover.onClick();
    EXPECT_EQ (calls, 0);

    cover.tree = juce::ValueTree ("PresetEntry");
    cover.onTreeClick = [&] (juce::ValueTree t)
    {
        EXPECT_EQ (t.getType().toString(), "PresetEntry");
        ++calls;
    };
    cover.onClick();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (&cover.getLookAndFeel(), &cover.roundedLookAndFeel);
}
