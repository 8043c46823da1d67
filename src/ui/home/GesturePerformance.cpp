/*
 * Holds the list of modes and the number of the active one. getMode does the range check for the
 * other methods, so an index outside the list yields an invalid tree, which they skip. Resets
 * reach the pads through Mode::reset.
 */
#include "ui/home/GesturePerformance.h"

#include "ui/home/GestureMode.h"
#include "ui/home/GestureModeList.h"

namespace Gesture
{
const juce::Identifier Performance::PerformanceId ("performance");
const juce::Identifier Performance::ActiveModeId ("activeMode");
const juce::Identifier Performance::MidiModeId ("midiMode");

void Performance::initValueTree()
{
    // No modes exist yet, so this resets nothing and just stores 0.
    setActiveModeNumber (0);
    setValue (midiModeByChannel, MidiModeId, true);
    ModeList modes;
    modes.wrapOrCreate (valueTree);
}

void Performance::setActiveModeNumber (int index)
{
    // Has to come before the write below, which replaces the number of the old mode. Choosing the
    // active mode again resets it too.
    Mode previous;
    previous.wrap (getMode (getActiveModeNumber()));
    if (previous.isBound())
        previous.reset();
    setValue (index, ActiveModeId, true);
}

juce::ValueTree Performance::getMode (int index) const
{
    const auto modes = valueTree.getChildWithName (ModeList::ModeListId);
    if (! modes.isValid() || index < 0 || index >= modes.getNumChildren())
        return {};
    return modes.getChild (index);
}

int Performance::getModeCount() const
{
    // A missing list counts as zero modes, since an invalid tree has no children.
    return valueTree.getChildWithName (ModeList::ModeListId).getNumChildren();
}

void Performance::reset()
{
    for (int i = 0; i < getModeCount(); ++i)
    {
        Mode mode;
        mode.wrap (getMode (i));
        if (mode.isBound())
            mode.reset();
    }
}
} // namespace Gesture
