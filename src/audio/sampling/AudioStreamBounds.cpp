#include "audio/sampling/AudioStreamBounds.h"

#include <limits>

bool AudioStreamBounds::hasUsableRate (const juce::AudioFormatReader& reader) noexcept
{
    return reader.sampleRate > 0.0 && reader.sampleRate <= maximumRate;
}

bool AudioStreamBounds::knowsFormat (const juce::AudioFormatReader& reader) noexcept
{
    const auto& format = reader.getFormatName();
    return format == "WAV file" || format == "AIFF file" || format == "FLAC file" || format == "Ogg-Vorbis file";
}

juce::int64 AudioStreamBounds::framesTheStreamHolds (const juce::AudioFormatReader& reader, juce::int64 bytes) noexcept
{
    if (! knowsFormat (reader))
        return 0;
    constexpr auto unbounded = std::numeric_limits<juce::int64>::max();
    if (bytes < 0)
        return unbounded;
    const auto& format = reader.getFormatName();
    // A FLAC frame carries at most 65535 frames of sound in no fewer than 9
    // bytes (its header, one byte per channel's constant subframe, its CRC).
    if (format == "FLAC file")
        return bytes / 9 * 65535 + 65535;
    // A Vorbis packet of at least a byte gives at most half its largest
    // block, 4096 frames.
    if (format == "Ogg-Vorbis file")
        return bytes * 4096;
    if (reader.bitsPerSample == 0 || reader.numChannels == 0)
        return unbounded;
    return bytes * 8 / ((juce::int64) reader.bitsPerSample * (juce::int64) reader.numChannels);
}
