#pragma once

#include "foundation/ValueTreeWrapper.h"

namespace Gesture
{
/** One pad of a part: its note, whether and how hard it is held, and its
    expression values. */
class Pad : public ValueTreeWrapper
{
public:
    static const juce::Identifier PadId;
    static const juce::Identifier NoteId;
    static const juce::Identifier ChannelId;
    static const juce::Identifier VelocityId;
    static const juce::Identifier PressureId;
    static const juce::Identifier VibratoId;
    static const juce::Identifier RadiateId;

    Pad() : ValueTreeWrapper (PadId) {}

    /** Puts the pad back to rest (released, no expression); the note stays. */
    void reset();

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
} // namespace Gesture
