#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Gesture
{
/** One part of the performance: its name, MIDI channel and colours, the motion
    gestures of the whole part, its pads and its gesture table. */
class Mode : public ValueTreeWrapper
{
public:
    static const juce::Identifier ModeId;
    static const juce::Identifier NameId;
    static const juce::Identifier TiltId;
    static const juce::Identifier SpinId;
    static const juce::Identifier MoveId;
    static const juce::Identifier BumpId;
    static const juce::Identifier ShakeOnId;
    static const juce::Identifier ShakeId;
    static const juce::Identifier ChannelId;
    static const juce::Identifier ColorId;
    static const juce::Identifier FillColorId;

    static constexpr float spinAtRest = 0.5f;

    Mode() : ValueTreeWrapper (ModeId) {}

    /** Puts every pad and motion gesture back to rest. Name, channel, colours,
        notes and the gesture table stay. */
    void reset();

    /** A new, parentless mode with the defaults, the given identity and one
        pad per note, in order. */
    static juce::ValueTree create (const juce::String& name, int channel, juce::Colour color, juce::Colour fillColor,
                                   const std::vector<juce::uint8>& notes);

    juce::ValueTree getPads() const;
    juce::ValueTree getGestureList() const;
    float getFloat (const juce::Identifier& id) const { return (float) valueTree[id]; }
    juce::Colour getColour (const juce::Identifier& id) const;

protected:
    void initValueTree() override;

private:
    void writeRestValues();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mode)
};
} // namespace Gesture
