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

/** Writes the frames into a partial file beside the file (creating its
        folders) and renames it over the file once whole; nothing more after
        the first write error, and then the file stays as it was. False when
        the partial file could not be written or put in place. */
bool write (const juce::File& file, const int16_t* frames, uint32_t numFrames);
} // namespace SampleWavWriter
