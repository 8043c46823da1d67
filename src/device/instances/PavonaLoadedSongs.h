#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The file names last loaded into the second-generation instrument's eight
    song slots. Slot n is the child at index n. */
class PavonaLoadedSongs : public ValueTreeWrapper
{
public:
    static constexpr int numSlots = 8;

    static const juce::Identifier PavonaLoadedSongsId;
    static const juce::Identifier LoadedSongId;
    static const juce::Identifier SongFilenamePropertyId;

    PavonaLoadedSongs() : ValueTreeWrapper (PavonaLoadedSongsId) {}

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaLoadedSongs)
};
