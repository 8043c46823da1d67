/*
 * Builds sample vectors in memory and writes them to disk as WAV files. tone and silence make the
 * pieces, join sets them end to end, and writeWav takes the result with a rate that has to be
 * given again, because the vectors don't carry one. The makers default to 48 kHz.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

/** Test support for the sampling tests: synthetic sounds and the WAV files
    that carry them. */
namespace SamplingTestSupport
{
/** Harmonics (amplitude per partial, 1 = the fundamental) of frequency f. */
inline std::vector<float> tone (float f, float seconds, float rate = 48000.0f,
                                std::initializer_list<float> partials = { 1.0f }, float amplitude = 0.5f)
{
    std::vector<float> s ((size_t) (seconds * rate));
    float total = 0.0f;
    for (float a : partials)
        total += a;
    for (size_t i = 0; i < s.size(); ++i)
    {
        float v = 0.0f, h = 1.0f;
        for (float a : partials)
        {
            v += a * std::sin (2.0f * 3.14159265358979f * f * h * (float) i / rate);
            h += 1.0f;
        }
        // Dividing by the sum of the partials keeps the peak within amplitude when they are all
        // positive: { 1, 0.5 } divides by 1.5. The sum must not be zero.
        s[i] = amplitude * v / total;
    }
    return s;
}

inline std::vector<float> silence (float seconds, float rate = 48000.0f)
{
    return std::vector<float> ((size_t) (seconds * rate));
}

inline std::vector<float> join (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

/** A 16-bit WAV file of the channels (all of the same length). */
inline juce::File writeWav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels)
{
    // A JUCE file stream opened on an existing file writes after its end, so an old file has to go
    // first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 16, {}, 0));
    if (writer == nullptr)
        return {};
    // The writer owns the stream only once it has been made. Up to here the unique_ptr frees it on
    // failure; from here on the writer does.
    stream.release();
    const int n = channels.empty() ? 0 : (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), n);
    for (int c = 0; c < (int) channels.size(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, channels[(size_t) c][(size_t) i]);
    writer->writeFromAudioSampleBuffer (buffer, 0, n);
    return file;
}

inline juce::File writeWav (const juce::File& file, double rate, const std::vector<float>& samples)
{
    return writeWav (file, rate, std::vector<std::vector<float>> { samples });
}

/** A 440 Hz tone of 0.6 s between short silences. */
inline std::vector<float> tone440()
{
    return join ({ silence (0.1f), tone (440.0f, 0.6f), silence (0.4f) });
}
} // namespace SamplingTestSupport
