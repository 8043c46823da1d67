/*
 * Builds and resets the tree node of one part. A new node gets rest values, an empty pad list and
 * the default gesture table from initValueTree; create then adds the identity and the pads. Reset
 * and creation share writeRestValues, so both leave the same motion values, while each pad looks
 * after its own rest state.
 */
#include "ui/home/GestureMode.h"

#include "ui/home/GestureList.h"
#include "ui/home/GesturePad.h"
#include "ui/home/GesturePadList.h"

namespace Gesture
{
const juce::Identifier Mode::ModeId ("mode");
const juce::Identifier Mode::NameId ("name");
const juce::Identifier Mode::TiltId ("tilt");
const juce::Identifier Mode::SpinId ("spin");
const juce::Identifier Mode::MoveId ("move");
const juce::Identifier Mode::BumpId ("bump");
const juce::Identifier Mode::ShakeOnId ("shakeOn");
const juce::Identifier Mode::ShakeId ("shake");
const juce::Identifier Mode::ChannelId ("channel");
const juce::Identifier Mode::ColorId ("color");
const juce::Identifier Mode::FillColorId ("fillColor");

void Mode::initValueTree()
{
    setValue (juce::String(), NameId, true);
    writeRestValues();

    PadList pads;
    pads.wrapOrCreate (valueTree);
    GestureList gestures;
    gestures.wrapOrCreate (valueTree);
    gestures.addDefaultGestures();
}

void Mode::reset()
{
    for (auto child : getPads())
    {
        Pad pad;
        pad.wrap (child);
        if (pad.isBound())
            pad.reset();
    }
    writeRestValues();
}

void Mode::writeRestValues()
{
    setValue (0.0f, TiltId, true);
    // Spin rests in the middle of its range, the other values at zero.
    setValue (spinAtRest, SpinId, true);
    setValue (0.0f, MoveId, true);
    setValue (0.0f, BumpId, true);
    setValue (false, ShakeOnId, true);
    setValue (0.0f, ShakeId, true);
}

juce::ValueTree Mode::create (const juce::String& name, int channel, juce::Colour color, juce::Colour fillColor,
                              const std::vector<juce::uint8>& notes)
{
    Mode mode;
    // Runs initValueTree on the fresh node, so the pad list that getPads returns below already
    // exists.
    mode.wrapOrCreate (juce::ValueTree());
    mode.setValue (name, NameId, true);
    mode.setValue (channel, ChannelId, true);
    // Colours are stored as signed ints: opaque black, 0xff000000, becomes -16777216, and
    // getColour casts it back.
    mode.setValue ((int) color.getARGB(), ColorId, true);
    mode.setValue ((int) fillColor.getARGB(), FillColorId, true);

    // pads refers to the mode's own node, so appending to it fills the mode. Equal notes each get
    // a pad; without notes the list stays empty.
    auto pads = mode.getPads();
    for (auto note : notes)
    {
        Pad pad;
        pad.wrapOrCreate (juce::ValueTree());
        pad.setValue ((int) note, Pad::NoteId, true);
        pads.appendChild (pad.valueTree, nullptr);
    }
    return mode.valueTree;
}

juce::ValueTree Mode::getPads() const
{
    return valueTree.getChildWithName (PadList::PadListId);
}

juce::ValueTree Mode::getGestureList() const
{
    return valueTree.getChildWithName (GestureList::GestureListId);
}

juce::Colour Mode::getColour (const juce::Identifier& id) const
{
    return juce::Colour ((juce::uint32) (int) valueTree[id]);
}
} // namespace Gesture
