/*
 * Checks the value trees behind the gesture model: what a new mode contains, what a reset clears,
 * and what a change of the active mode does to the mode being left. The Gesture classes wrap a
 * juce::ValueTree, a handle to shared data, so a write through one handle shows in another to the
 * same node. The tests rely on this when they set values on the tree, call the wrapper and read
 * the tree again.
 */
#include "HomeTestSupport.h"
#include "ui/home/GestureList.h"
#include "ui/home/GestureMap.h"

#include <gtest/gtest.h>

using namespace HomeTestSupport;
using Gesture::Control;

TEST (GestureModel, NewModeHoldsItsIdentityPadsAndTheDefaultGestureTableInOrder)
{
    Gesture::Mode mode;
    mode.wrap (Gesture::Mode::create ("Lead", 1, juce::Colour (0xFFEB5AAF), juce::Colour (0xFFBC2682), { 60, 72 }));
    ASSERT_TRUE (mode.isBound());
    EXPECT_FALSE (mode.valueTree.getParent().isValid());
    EXPECT_EQ (mode.valueTree["name"].toString(), "Lead");
    EXPECT_EQ ((int) mode.valueTree["channel"], 1);
    // The colour is held as a signed int, in which 0xFFEB5AAF is negative; the cast back to
    // unsigned restores the same bits.
    EXPECT_EQ ((juce::uint32) (int) mode.valueTree["color"], 0xFFEB5AAFu);
    EXPECT_EQ ((juce::uint32) (int) mode.valueTree["fillColor"], 0xFFBC2682u);
    EXPECT_FLOAT_EQ (mode.getFloat (Gesture::Mode::SpinId), 0.5f);
    EXPECT_FALSE ((bool) mode.valueTree["shakeOn"]);

    const auto pads = mode.getPads();
    ASSERT_EQ (pads.getNumChildren(), 2);
    EXPECT_EQ ((int) pads.getChild (1)["note"], 72);
    // -1 stands for no channel. A press stores its channel here and a reset puts -1 back.
    EXPECT_EQ ((int) pads.getChild (1)["channel"], -1);
    EXPECT_EQ (mode.valueTree.indexOf (pads), 0);
    EXPECT_EQ (mode.valueTree.indexOf (mode.getGestureList()), 1);

    // Apart from 192, control is a MIDI status with the channel bits clear: 144 is a note, 208
    // channel pressure, 224 pitch bend. The last two carry no controller or note number, so num is
    // -1. Lookup goes by the pair: 192 with 1 is tilt, 192 with 2 is shake.
    struct Row
    {
        Control type;
        int control, num;
    };
    const Row table[] = { { Control::tilt, 192, 1 },         { Control::shake, 192, 2 },
                          { Control::padRadiate, 192, 74 },  { Control::spin, 192, 112 },
                          { Control::move, 192, 113 },       { Control::padPressure, 208, -1 },
                          { Control::padVibrato, 224, -1 },  { Control::bump, 144, 39 },
                          { Control::shakeSwitch, 144, 69 }, { Control::resetAll, 192, 123 } };
    const auto gestures = mode.getGestureList();
    ASSERT_EQ (gestures.getNumChildren(), 10);
    Gesture::GestureList list;
    list.wrap (gestures);
    for (int i = 0; i < 10; ++i)
    {
        const auto entry = gestures.getChild (i);
        EXPECT_EQ ((int) entry["type"], (int) table[i].type) << i;
        EXPECT_EQ ((int) entry["control"], table[i].control) << i;
        EXPECT_EQ ((int) entry["num"], table[i].num) << i;
        EXPECT_EQ (list.findGesture (table[i].control, table[i].num), (int) table[i].type) << i;
    }
    EXPECT_EQ (list.findGesture (192, 7), (int) Control::none);
    EXPECT_EQ (list.findGesture (176, 1), (int) Control::none); // a control change is kept as 192

    // Adding a known entry again neither duplicates it nor changes its type.
    list.addOrUpdateGesture (Control::move, 192, 1);
    EXPECT_EQ (gestures.getNumChildren(), 10);
    EXPECT_EQ (list.findGesture (192, 1), (int) Control::tilt);

    Gesture::Mode empty;
    // Without notes the mode still gets both child lists, the pads empty and the gestures with all
    // ten defaults.
    empty.wrap (Gesture::Mode::create ("Bass", 9, {}, {}, {}));
    EXPECT_EQ (empty.getPads().getNumChildren(), 0);
    EXPECT_EQ (empty.getGestureList().getNumChildren(), 10);
}

TEST (GestureModel, ResetPutsGesturesToRestAndKeepsIdentity)
{
    auto performanceTree = makePerformance();
    Gesture::Mode lead;
    lead.wrap (mode (performanceTree, 3));
    // Both p and lead are handles into the same performance, so what reset() does through lead is
    // read back through p.
    auto p = pad (performanceTree, 3, 4);
    for (const auto* id : { "velocity", "pressure", "vibrato", "radiate" })
        p.setProperty (id, 0.7, nullptr);
    p.setProperty ("channel", 1, nullptr);
    for (const auto* id : { "tilt", "spin", "move", "bump", "shake" })
        lead.valueTree.setProperty (id, 0.9, nullptr);
    lead.valueTree.setProperty ("shakeOn", true, nullptr);

    lead.reset();

    for (const auto* id : { "velocity", "pressure", "vibrato", "radiate" })
        EXPECT_EQ ((float) p[id], 0.0f) << id;
    EXPECT_EQ ((int) p["channel"], -1);
    EXPECT_EQ ((int) p["note"], 69);
    // Spin is checked apart because it rests in the middle, at 0.5, not at 0.
    for (const auto* id : { "tilt", "move", "bump", "shake" })
        EXPECT_EQ ((float) lead.valueTree[id], 0.0f) << id;
    EXPECT_EQ ((float) lead.valueTree["spin"], 0.5f);
    EXPECT_FALSE ((bool) lead.valueTree["shakeOn"]);
    EXPECT_EQ (lead.valueTree["name"].toString(), "Lead");
    EXPECT_EQ ((int) lead.valueTree["channel"], 1);
    EXPECT_EQ (lead.getGestureList().getNumChildren(), 10);
}

TEST (GestureModel, ActiveModeChangeResetsTheModeThatWasActiveAndLookupsStayInRange)
{
    Gesture::Performance performance;
    performance.wrap (makePerformance());
    ASSERT_TRUE (performance.isBound());
    EXPECT_EQ (performance.getModeCount(), 4);
    EXPECT_FALSE (performance.getMode (-1).isValid());
    EXPECT_FALSE (performance.getMode (4).isValid());
    EXPECT_TRUE (performance.getMode (3).isValid());

    // Mode 0 is active at the start. Switching to 2 clears the tilt of 0, the mode being left, and
    // keeps the 0.5 of 2; switching on to 1 then clears 2.
    mode (performance.valueTree, 0).setProperty ("tilt", 0.5, nullptr);
    mode (performance.valueTree, 2).setProperty ("tilt", 0.5, nullptr);
    performance.setActiveModeNumber (2);
    EXPECT_EQ ((float) mode (performance.valueTree, 0)["tilt"], 0.0f);
    EXPECT_EQ ((float) mode (performance.valueTree, 2)["tilt"], 0.5f);
    EXPECT_EQ (performance.getActiveModeNumber(), 2);
    performance.setActiveModeNumber (1);
    EXPECT_EQ ((float) mode (performance.valueTree, 2)["tilt"], 0.0f);

    Gesture::Performance bare;
    // Given an invalid tree, wrapOrCreate builds a new one with its defaults and no modes.
    bare.wrapOrCreate (juce::ValueTree());
    EXPECT_EQ ((int) bare.valueTree["activeMode"], 0);
    EXPECT_EQ ((int) bare.valueTree["midiMode"], 0);
    EXPECT_EQ (bare.getModeCount(), 0);
    // The count must stay 0 even when the child nodes themselves are gone.
    bare.valueTree.removeAllChildren (nullptr);
    EXPECT_EQ (bare.getModeCount(), 0);
}
