#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What an audio file's header may claim before its sound is read: readers
    report the length and rate the header states, and the compressed ones
    fill whatever lies past the real data with silence, so a few bytes could
    otherwise make a reader of them allocate gigabytes. */
class AudioStreamBounds
{
public:
    /** The highest rate any sound is read at; a header claiming more is refused. */
    static constexpr double maximumRate = 384000.0;

    /** Whether the reader's rate is one a sound can be read at (0 < rate <= maximumRate). */
    static bool hasUsableRate (const juce::AudioFormatReader& reader) noexcept;

    /** The most frames a file of this many bytes can hold in the reader's
        format: exact for the uncompressed ones, the most a frame of its
        smallest encoding can carry for FLAC and Ogg-Vorbis; unbounded
        without a byte count. None for a format this does not know: nothing
        bounds what its header may claim, so none of it is read. */
    static juce::int64 framesTheStreamHolds (const juce::AudioFormatReader& reader, juce::int64 bytes) noexcept;

    /** Whether the reader's format is one framesTheStreamHolds bounds. */
    static bool knowsFormat (const juce::AudioFormatReader& reader) noexcept;
};
