#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Writes sample slots as the plain 16-bit mono 48000 Hz WAV files that
    sample pools and preset folders hold: a 44-byte header and the frames. */
namespace SampleWavWriter
{
    constexpr int headerSize = 44;
    constexpr int framesPerPiece = 1024;

    /** The header of a file of numFrames frames. */
    juce::MemoryBlock makeHeader (uint32_t numFrames);

    /** Empties the file (creating it and its folders) and writes the frames;
        nothing more after the first write error. False when the file could
        not be opened or a write failed. */
    bool write (const juce::File& file, const int16_t* frames, uint32_t numFrames);
}
