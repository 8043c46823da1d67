#pragma once

#include "foundation/LumoModeId.h"

#include <juce_core/juce_core.h>

/** The instrument's four parts and its mixer, with their names and colours.
    On the instrument the part index runs the other way: index = 3 - ModeId. */
class LumoMode : public LumoModeId
{
public:
    struct ModeData
    {
        ModeId id;
        const char* name;
        const char* shortName;
        juce::uint32 colour;
        juce::uint32 fillColour;
    };

    static constexpr int numModes = 6;
    static const ModeData modeData[numModes];

    /** The part named by a long or short name (exact match); Invalid when none. */
    static ModeId getModeId (const juce::String& name);

    /** The row for a part; values outside -1..4 give the Invalid row. */
    static const ModeData& getModeData (int id);

    static juce::String getName (int id) { return getModeData (id).name; }
    static juce::String getShortName (int id) { return getModeData (id).shortName; }

    /** Instrument part index (3 - id) for the four playing parts, -1 otherwise. */
    static int toPartIndex (int id) { return isPlayingPart (id) ? 3 - id : -1; }

    /** The part for an instrument part index 0..3, Invalid otherwise. */
    static ModeId fromPartIndex (int index) { return (index >= 0 && index <= 3) ? (ModeId) (3 - index) : Invalid; }
};
