#pragma once

#include "device/protocol/eAudioEngineField.h"
#include "device/state/LumoMode.h"

#include <juce_core/juce_core.h>

/** Routes a sound-engine field to the part whose write-back queue carries it.
    The routed ranges are wider than the mapped fields: every address of a
    block goes to its part, mapped or not. */
class AudioEngineFieldRouting
{
public:
    static constexpr juce::uint16 kitLast = 0x10dc;
    static constexpr juce::uint16 mixerLast = 0x5033;

    /** Drums 0x1000..0x10dc, Bass 0x2000..0x207f, Chords 0x3000..0x307f,
        Lead 0x4000..0x407f, Mixer 0x5000..0x5033; Invalid for any other
        address, the update command 0x0001 included. */
    static LumoMode::ModeId routeToPart (juce::uint16 field);

    /** The block base of a part (Drums..Mixer), 0 otherwise. */
    static juce::uint16 blockBase (int part);
};
