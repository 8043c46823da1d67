#pragma once

#include <cstdint>

/** The numbers of the instrument's parts and the short names their content
    folders are named by. This is all the folder layout needs of the parts;
    LumoMode (device/state) derives from it and adds the full part table. */
class LumoModeId
{
public:
    enum ModeId : int32_t
    {
        Invalid = -1,
        Drums = 0,
        Bass = 1,
        Chords = 2,
        Lead = 3,
        Mixer = 4
    };

    /** The short names of the four playing parts, Drums to Lead. */
    static constexpr const char* partShortNames[4] = { "Drum", "Bass", "Chord", "Lead" };

    static constexpr bool isPlayingPart (int id) { return id >= Drums && id <= Lead; }
};
