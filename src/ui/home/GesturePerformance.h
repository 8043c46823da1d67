#pragma once

#include "foundation/ValueTreeWrapper.h"

namespace Gesture
{
/** The play page's in-memory gesture model: one mode per part under "modes",
    which of them is active, and how incoming MIDI is routed to them. Never
    saved. */
class Performance : public ValueTreeWrapper
{
public:
    static const juce::Identifier PerformanceId;
    static const juce::Identifier ActiveModeId;
    static const juce::Identifier MidiModeId;

    /** "midiMode": the message's channel picks the mode, or the active mode
        takes every message. */
    static constexpr int midiModeByChannel = 0;
    static constexpr int midiModeActiveMode = 1;

    Performance() : ValueTreeWrapper (PerformanceId) {}

    /** Resets the mode that was active, then makes index the active mode. */
    void setActiveModeNumber (int index);
    int getActiveModeNumber() const { return (int) valueTree[ActiveModeId]; }

    /** The mode at index among "modes"; invalid when out of range. */
    juce::ValueTree getMode (int index) const;
    int getModeCount() const;

    /** Puts every mode back to rest. */
    void reset();

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Performance)
};
} // namespace Gesture
