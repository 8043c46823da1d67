/*
 * Checks the part buttons from their lookup tables up to the captioned widget. The first test
 * feeds ids inside and outside the tables to LumoMode and ModeButton. The next drives button
 * states directly and records which of the two callbacks answers. The ModeButtonWithLabel tests
 * then cover its layout and how the caption's visibility follows the button's toggle state,
 * whether a caller or a press changed it.
 */
#include "ui/framework/ModeButtonWithLabel.h"

#include <gtest/gtest.h>

namespace
{
/** Presses the button as a mouse-down does: its state becomes buttonDown. */
void press (juce::Button& button)
{
    // JUCE ignores a state equal to the current one, so the return to buttonNormal is what lets a
    // second press of the same button count as a new change.
    button.setState (juce::Button::buttonDown);
    button.setState (juce::Button::buttonNormal);
}
} // namespace

TEST (ModeButton, PartTableAndGlyphsStayInsideTheirTables)
{
    const struct
    {
        // Kept as a plain int so that -2, -1, 5 and 1000 can stand for ids outside the table,
        // which must give "Invalid" and a zero colour.
        int id;
        const char* name;
        const char* shortName;
        juce::uint32 light;
        bool glyph;
    } cases[] = {
        { -2, "Invalid", "Invalid", 0x00000000, false },   { -1, "Invalid", "Invalid", 0x00000000, false },
        { 0, "Drums", "Drum", 0xff19dcb4, true },          { 1, "Bass", "Bass", 0xff5028f5, true },
        { 2, "Chords", "Chord", 0xffffa019, true },        { 3, "Lead", "Lead", 0xffeb5aaf, true },
        { 4, "Mixer", "Mixer", 0xffeb5aaf, false },        { 5, "Invalid", "Invalid", 0x00000000, false },
        { 1000, "Invalid", "Invalid", 0x00000000, false },
    };

    for (const auto& c : cases)
    {
        const auto id = (LumoMode::ModeId) c.id;
        EXPECT_EQ (LumoMode::getName (c.id), c.name) << c.id;
        EXPECT_EQ (LumoMode::getShortName (c.id), c.shortName) << c.id;
        EXPECT_EQ (LumoMode::getModeData (c.id).colour, c.light) << c.id;
        // Mixer (4) has a name and a colour but no image, so a valid id alone does not promise a
        // non-null result.
        EXPECT_EQ (ModeButton::getModeImage (id, true) != nullptr, c.glyph) << c.id;
        EXPECT_EQ (ModeButton::getModeImage (id, false) != nullptr, c.glyph) << c.id;

        ModeButton button (id);
        EXPECT_EQ (button.getName(), c.shortName);
    }

    // Equal arguments must give the same image again, while the flag alone must select a different
    // one.
    EXPECT_EQ (ModeButton::getModeImage (LumoMode::Bass, true), ModeButton::getModeImage (LumoMode::Bass, true));
    EXPECT_NE (ModeButton::getModeImage (LumoMode::Bass, true), ModeButton::getModeImage (LumoMode::Bass, false));
}

TEST (ModeButton, PressActsOnMouseDownAndTellsFirstFromRepeat)
{
    juce::StringArray calls;
    // Radio groups work among children of one parent, so both buttons need this row. It is
    // declared first and therefore outlives them.
    juce::Component row;
    ModeButton drums (
        LumoMode::Drums, [&] (const juce::String& n) { calls.add ("first " + n); },
        [&] (const juce::String& n) { calls.add ("again " + n); });
    ModeButton lead (
        LumoMode::Lead, [&] (const juce::String& n) { calls.add ("first " + n); },
        [&] (const juce::String& n) { calls.add ("again " + n); });
    row.addAndMakeVisible (drums);
    row.addAndMakeVisible (lead);

    press (drums);
    press (drums);
    press (lead);
    // Drums goes from off to on ("first"), is pressed while on ("again"), then Lead is off when
    // pressed ("first"). The callbacks receive the full name "Drums", although the component name
    // is "Drum".
    EXPECT_EQ (calls, juce::StringArray ("first Drums", "again Drums", "first Lead"));
    EXPECT_TRUE (lead.getToggleState());

    // Turning one on through the radio group turns its siblings off.
    drums.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (lead.getToggleState());
    EXPECT_EQ (drums.getRadioGroupId(), 0x68257841);
}

TEST (ModeButtonWithLabel, CaptionTakesTheBottomAndLeavesAGap)
{
    const struct
    {
        int h;
        // The caption takes up to 14 pixels from the bottom and the button gets what is left after
        // a 5 pixel gap, never below zero. Height 30 gives a caption at 30 - 14 = 16 and a button
        // of 30 - 14 - 5 = 11; height 17 would give -2, so 0.
        int captionY, captionH, buttonH;
    } cases[] = {
        { 0, 0, 0, 0 },   { 10, 0, 10, 0 },   { 14, 0, 14, 0 },   { 17, 3, 14, 0 },
        { 19, 5, 14, 0 }, { 30, 16, 14, 11 }, { 80, 66, 14, 61 },
    };

    for (const auto& c : cases)
    {
        ModeButtonWithLabel part (
            LumoMode::Chords, [] (const juce::String&) {}, [] (const juce::String&) {});
        part.setSize (60, c.h);
        EXPECT_EQ (part.getCaption().getBounds(), juce::Rectangle<int> (0, c.captionY, 60, c.captionH)) << c.h;
        EXPECT_EQ (part.getButton().getBounds(), juce::Rectangle<int> (0, 0, 60, c.buttonH)) << c.h;
    }
}

TEST (ModeButtonWithLabel, ToggleShowsTheCaptionOnlyOnAChange)
{
    ModeButtonWithLabel part (
        LumoMode::Bass, [] (const juce::String&) {}, [] (const juce::String&) {});
    EXPECT_EQ (part.getCaption().getText(), "BASS");
    EXPECT_EQ (part.getCaption().findColour (juce::Label::textColourId), juce::Colour (0xff5028f5));
    EXPECT_FALSE (part.getCaption().isVisible());

    part.setToggleState (true);
    EXPECT_TRUE (part.getCaption().isVisible());
    EXPECT_TRUE (part.getButton().getToggleState());

    // The same state again leaves a caption shown or hidden by other means alone.
    part.getCaption().setVisible (false);
    part.setToggleState (true);
    EXPECT_FALSE (part.getCaption().isVisible());
    part.setToggleState (false);
    EXPECT_FALSE (part.getButton().getToggleState());
}

TEST (ModeButtonWithLabel, APressShowsTheCaptionWithTheButtonAndTheInstrumentsEchoKeepsIt)
{
    juce::StringArray calls;
    ModeButtonWithLabel part (
        LumoMode::Bass, [&] (const juce::String& n) { calls.add ("first " + n); },
        [&] (const juce::String& n) { calls.add ("again " + n); });

    // The press turns the button on by itself; the active part written back
    // then finds the state unchanged, so the caption must come with the press.
    press (part.getButton());
    EXPECT_EQ (calls, juce::StringArray ("first Bass"));
    EXPECT_TRUE (part.getButton().getToggleState());
    EXPECT_TRUE (part.getCaption().isVisible());
    part.setToggleState (true);
    EXPECT_TRUE (part.getCaption().isVisible());

    // Here the state does change, so the caption is hidden along with the button's on state.
    part.setToggleState (false);
    EXPECT_FALSE (part.getCaption().isVisible());
}
