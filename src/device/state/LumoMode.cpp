/*
 * Holds the table of modes and finds rows in it by name or by id, falling back to Invalid when
 * nothing matches.
 */
#include "device/state/LumoMode.h"

// The Invalid row must stay first, because getModeData returns row 0 for an unknown id.
const LumoMode::ModeData LumoMode::modeData[LumoMode::numModes] = {
    { Invalid, "Invalid", "Invalid", 0x00000000, 0x00000000 },
    { Drums, "Drums", partShortNames[Drums], 0xff19dcb4, 0xff08a368 },
    { Bass, "Bass", partShortNames[Bass], 0xff5028f5, 0xff1f108e },
    { Chords, "Chords", partShortNames[Chords], 0xffffa019, 0xffe2770c },
    { Lead, "Lead", partShortNames[Lead], 0xffeb5aaf, 0xffbc2682 },
    { Mixer, "Mixer", "Mixer", 0xffeb5aaf, 0xffbc2682 },
};

LumoMode::ModeId LumoMode::getModeId (const juce::String& name)
{
    // The comparison is case-sensitive, so "bass" does not match the name "Bass".
    for (const auto& row : modeData)
        if (name == row.name || name == row.shortName)
            return row.id;
    return Invalid;
}

const LumoMode::ModeData& LumoMode::getModeData (int id)
{
    // Compares ids and does not index by them, since Invalid is -1.
    for (const auto& row : modeData)
        if ((int) row.id == id)
            return row;
    return modeData[0];
}
