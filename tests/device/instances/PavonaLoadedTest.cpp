/*
 * Checks the shape of freshly created lists of loaded songs and presets, eight slots in each, and
 * the choice of preset list for a part. Both wrappers create their nodes under one shared parent,
 * in the order of the calls.
 */
#include "device/instances/PavonaLoadedPresets.h"
#include "device/instances/PavonaLoadedSongs.h"
#include "device/state/LumoMode.h"

#include <gtest/gtest.h>

TEST (PavonaLoaded, NewListsHoldEightEmptySlotsEach)
{
    juce::ValueTree parent ("Lumo");
    PavonaLoadedSongs songs;
    PavonaLoadedPresets presets;
    songs.wrapOrCreate (parent);
    presets.wrapOrCreate (parent);

    ASSERT_EQ (parent.getNumChildren(), 2);
    EXPECT_EQ (songs.valueTree, parent.getChild (0));
    ASSERT_EQ (songs.valueTree.getNumChildren(), 8);
    for (const auto& slot : songs.valueTree)
    {
        EXPECT_EQ (slot.getType(), PavonaLoadedSongs::LoadedSongId);
        EXPECT_EQ (slot.getNumProperties(), 0);
    }

    // The order of these names is part of the check, because the lists are compared by index.
    const char* lists[] = { "DrumLoadedPresets", "BassLoadedPresets", "ChordLoadedPresets", "LeadLoadedPresets" };
    ASSERT_EQ (presets.valueTree.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto list = presets.valueTree.getChild (i);
        EXPECT_EQ (list.getType().toString(), lists[i]);
        ASSERT_EQ (list.getNumChildren(), 8);
        for (const auto& slot : list)
        {
            EXPECT_EQ (slot.getType(), PavonaLoadedPresets::LoadedPresetId);
            // A property that was never set gives an empty var, whose text is "", so callers need
            // no separate test for an empty slot.
            EXPECT_EQ (slot.getProperty (PavonaLoadedPresets::PresetFilenamePropertyId).toString(), "");
        }
    }
    // Valid indexes run from 0 to 7. For 8 JUCE returns an invalid tree, and reading from that
    // yields an empty text and does not crash.
    EXPECT_EQ (songs.valueTree.getChild (8).getProperty (PavonaLoadedSongs::SongFilenamePropertyId).toString(), "");
}

TEST (PavonaLoaded, PartsOtherThanBassChordsAndLeadUseTheDrumList)
{
    EXPECT_EQ (PavonaLoadedPresets::getListId (LumoMode::Bass), PavonaLoadedPresets::BassLoadedPresetsId);
    EXPECT_EQ (PavonaLoadedPresets::getListId (LumoMode::Chords), PavonaLoadedPresets::ChordLoadedPresetsId);
    EXPECT_EQ (PavonaLoadedPresets::getListId (LumoMode::Lead), PavonaLoadedPresets::LeadLoadedPresetsId);
    // The argument is a plain int, so even a number like 9 gets the drum list and not an empty id.
    for (int other : { (int) LumoMode::Drums, (int) LumoMode::Mixer, (int) LumoMode::Invalid, 9 })
        EXPECT_EQ (PavonaLoadedPresets::getListId (other), PavonaLoadedPresets::DrumLoadedPresetsId);
}
