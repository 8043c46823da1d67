/*
 * Compares the mode table row by row with a written-out copy, and checks the lookups into it by
 * id, by name and by part index, with their fallback to Invalid.
 */
#include "device/state/LumoMode.h"

#include <gtest/gtest.h>

TEST (LumoModeTest, TableRowsAndNameLookup)
{
    struct Row
    {
        LumoMode::ModeId id;
        const char* name;
        const char* shortName;
        juce::uint32 colour, fillColour;
        int partIndex;
    };
    // Part indices run against the row order, from Lead at 0 to Drums at 3. Lead and Mixer share
    // both colours, so a colour does not identify a mode.
    const Row rows[] = {
        { LumoMode::Invalid, "Invalid", "Invalid", 0x00000000, 0x00000000, -1 },
        { LumoMode::Drums, "Drums", "Drum", 0xff19dcb4, 0xff08a368, 3 },
        { LumoMode::Bass, "Bass", "Bass", 0xff5028f5, 0xff1f108e, 2 },
        { LumoMode::Chords, "Chords", "Chord", 0xffffa019, 0xffe2770c, 1 },
        { LumoMode::Lead, "Lead", "Lead", 0xffeb5aaf, 0xffbc2682, 0 },
        { LumoMode::Mixer, "Mixer", "Mixer", 0xffeb5aaf, 0xffbc2682, -1 },
    };
    ASSERT_EQ (LumoMode::numModes, 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto& row = rows[i];
        const auto& data = LumoMode::modeData[i];
        EXPECT_EQ (data.id, row.id);
        EXPECT_STREQ (data.name, row.name);
        EXPECT_STREQ (data.shortName, row.shortName);
        EXPECT_EQ (data.colour, row.colour) << row.name;
        EXPECT_EQ (data.fillColour, row.fillColour) << row.name;
        // Comparing addresses shows that the lookup returns the table's own row and not a copy.
        EXPECT_EQ (&LumoMode::getModeData (row.id), &data);
        EXPECT_EQ (LumoMode::getModeId (row.name), row.id);
        EXPECT_EQ (LumoMode::getModeId (row.shortName), row.id);
        EXPECT_EQ (LumoMode::toPartIndex (row.id), row.partIndex) << row.name;
        // Invalid and Mixer both map to -1, so there is no way back from that value and the
        // reverse lookup is skipped.
        if (row.partIndex >= 0)
        {
            EXPECT_EQ (LumoMode::fromPartIndex (row.partIndex), row.id);
        }
    }

    // Names match exactly, with case and spaces: "Chord" is found, "CHORD" is not.
    for (const char* unknown : { "drums", " Drums", "", "Drums ", "CHORD" })
        EXPECT_EQ (LumoMode::getModeId (unknown), LumoMode::Invalid) << unknown;
    // An id is not a row number: Mixer sits in row 5, yet id 5 gives the Invalid row.
    for (int outside : { 7, 5, -2, 100 })
        EXPECT_STREQ (LumoMode::getModeData (outside).name, "Invalid");
    EXPECT_EQ (LumoMode::fromPartIndex (4), LumoMode::Invalid);
}
