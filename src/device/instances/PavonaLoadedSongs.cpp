/*
 * Fills the tree with eight LoadedSong children that carry no file name yet, so each slot index
 * has a child from the start.
 */
#include "device/instances/PavonaLoadedSongs.h"

const juce::Identifier PavonaLoadedSongs::PavonaLoadedSongsId ("PavonaLoadedSongs");
const juce::Identifier PavonaLoadedSongs::LoadedSongId ("LoadedSong");
const juce::Identifier PavonaLoadedSongs::SongFilenamePropertyId ("SongFilenameProperty");

void PavonaLoadedSongs::initValueTree()
{
    for (int slot = 0; slot < numSlots; ++slot)
        valueTree.appendChild (juce::ValueTree (LoadedSongId), nullptr);
}
