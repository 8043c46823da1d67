/*
 * Drives two rows of choice buttons, each bound to a property of a shared ValueTree, and reads
 * back which button is on. The fixture's second record sits on the same state node: it changes the
 * property for the row to follow, and logs the values that the row's own clicks put there. Clicks,
 * and notices that come from another thread, take effect only once posted messages have run, so
 * the tests pump the loop before they look.
 */
#include "ui/settings/MidiModeLabelAndButtons.h"
#include "ui/settings/PitchBendLabelAndButtons.h"

#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using P = LumoDeviceProperties;

const juce::StringArray midiTexts { "MPE", "Single", "Per Part" };
const juce::StringArray pitchTexts { "0%", "25%", "75%", "100%" };

/** A runtime device tree whose state node another record (standing for the
    command layer) watches. */
struct StateTree : ::testing::Test
{
    StateTree()
    {
        other.wrapOrCreate (runtime);
        other.onMidiMode = [this] (P::MidiMode m) { heard.add ((int) m); };
        other.onPitchBendRange = [this] (juce::uint8 r) { heard.add ((int) r); };
        // JUCE keeps listeners on the individual ValueTree object, not on the shared node, so the
        // record has to listen through its own handle.
        other.valueTree.addListener (&other);
    }
    ~StateTree() override { other.valueTree.removeListener (&other); }

    void write (const juce::Identifier& id, int value) { other.setValue (value, id, false); }

    // Gives the text of the button that is on, or "none" for a negative index, so a row without a
    // selection fails readably instead of indexing out of range.
    static juce::String selected (const LabelAndMultipleButtons& row)
    {
        const int i = row.getSelectedIndex();
        return i < 0 ? juce::String ("none") : row.buttons[(size_t) i]->getButtonText();
    }

    // triggerClick() only posts the click, so the loop must run before the caller reads the
    // result. A text that no button carries clicks nothing and still passes here.
    static void click (LabelAndMultipleButtons& row, const juce::String& text)
    {
        for (auto& b : row.buttons)
            if (b->getButtonText() == text)
                b->triggerClick();
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    }

    juce::ValueTree runtime { "PavonaType" };
    P other { P::LumoDevicePropertiesId };
    juce::Array<int> heard;
};
} // namespace

TEST_F (StateTree, TheDefaultsShowSingleAndTwentyFivePercent)
{
    MidiModeLabelAndButtons midi (runtime, "MIDI Mode", midiTexts);
    PitchBendLabelAndButtons pitch (runtime, "Pitch bend scale", pitchTexts);
    EXPECT_EQ (selected (midi), "Single");
    EXPECT_EQ (selected (pitch), "25%");
}

TEST_F (StateTree, TheMidiModeRowShowsEachValueAndWritesItsButtonsValue)
{
    // Only 1 and 2 have buttons of their own. Anything else, also a negative number, falls back to
    // "Per Part".
    const struct
    {
        int value;
        const char* shown;
    } shown[] = { { 0, "Per Part" }, { 1, "MPE" },      { 2, "Single" },
                  { 3, "Per Part" }, { 7, "Per Part" }, { -1, "Per Part" } };
    for (const auto& c : shown)
    {
        write (P::MidiModePropertyId, c.value);
        MidiModeLabelAndButtons built (runtime, "MIDI Mode", midiTexts);
        EXPECT_EQ (selected (built), c.shown) << "built with " << c.value;
    }

    write (P::MidiModePropertyId, 2);
    MidiModeLabelAndButtons row (runtime, "MIDI Mode", midiTexts);
    // The same row lives through the whole table, so order matters: 3 follows 2 and must move the
    // row from "Single" to "Per Part", while 7 and -1 must leave it there.
    for (const auto& c : shown)
    {
        write (P::MidiModePropertyId, c.value);
        EXPECT_EQ (selected (row), c.shown) << "changed to " << c.value;
    }

    // Starting from 2 makes the first click, which writes 1, a real change.
    write (P::MidiModePropertyId, 2);
    heard.clear();
    for (auto text : { "MPE", "Single", "Per Part", "Per Part" })
        click (row, text);
    // The second "Per Part" writes an unchanged value, which nobody hears.
    EXPECT_EQ (heard, (juce::Array<int> { 1, 2, 0 }));
    EXPECT_EQ (selected (row), "Per Part");
}

TEST_F (StateTree, TheMidiModeRowFollowsAChangeReportedOnAnotherThreadOnceTheMessageThreadRuns)
{
    write (P::MidiModePropertyId, 1);
    MidiModeLabelAndButtons row (runtime, "MIDI Mode", midiTexts);
    ASSERT_EQ (selected (row), "MPE");

    // The instrument's reply reaches the row's record on the link's thread.
    std::thread worker ([&row] { row.deviceProperties.onMidiMode (P::MidiModeSingle); });
    // Joining first proves that the callback has finished, so an unchanged row means the update
    // was posted and not merely late.
    worker.join();
    EXPECT_EQ (selected (row), "MPE") << "nothing touched off the message thread";
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    EXPECT_EQ (selected (row), "Single");

    // Posted work that arrives after the row has gone does nothing.
    auto gone = std::make_unique<MidiModeLabelAndButtons> (runtime, "MIDI Mode", midiTexts);
    // The copy outlives the row. The call is made while the row exists, but its posted work is
    // still waiting when the row is destroyed.
    auto callback = gone->deviceProperties.onMidiMode;
    std::thread late ([callback] { callback (P::MidiModeMpe); });
    late.join();
    gone.reset();
    EXPECT_TRUE (MessageLoopWait::runPostedMessages (5000));
}

TEST_F (StateTree, ThePitchBendRowWritesItsTableAndKeepsItsSelectionForUnknownRanges)
{
    write (P::PitchBendRangePropertyId, 36);
    PitchBendLabelAndButtons builtUnknown (runtime, "Pitch bend scale", pitchTexts);
    EXPECT_EQ (selected (builtUnknown), "0%") << "no match: the first button stays selected";

    write (P::PitchBendRangePropertyId, 24);
    PitchBendLabelAndButtons row (runtime, "Pitch bend scale", pitchTexts);
    EXPECT_EQ (selected (row), "75%");

    // The row stands at 24, so 0, 12, 24 and 48 each differ from the value before and each is
    // heard.
    heard.clear();
    for (auto text : { "0%", "25%", "75%", "100%" })
        click (row, text);
    EXPECT_EQ (heard, (juce::Array<int> { 0, 12, 24, 48 }));

    // Unknown ranges come right after a known one: 36 must keep the "25%" set by 12. 48 + 256 is
    // 304, which cut to eight bits is 48, so it selects "100%" and does not count as unknown.
    const struct
    {
        int value;
        const char* shown;
    } changes[] = { { 12, "25%" }, { 36, "25%" }, { 0, "0%" }, { 48 + 256, "100%" }, { 200, "100%" } };
    for (const auto& c : changes)
    {
        write (P::PitchBendRangePropertyId, c.value);
        EXPECT_EQ (selected (row), c.shown) << c.value;
    }
}
