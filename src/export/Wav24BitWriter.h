#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Writes stereo audio as a 24-bit PCM WAV file in one pass.

    The bytes are those the framework's WAV writer gives the same audio: its
    header (RIFF with a "JUNK" chunk that keeps room for a 64-bit header, a
    PCM "fmt " chunk, then "data"), and each sample limited to -1..1, scaled
    to 32 bits, rounded to the nearest and cut to its top 24 bits. As the length is known before
    the first byte, the header is written first with its final sizes and the
    stream is never moved back; the samples are converted a block at a time
    into one buffer that goes out in one write. */
class Wav24BitWriter
{
public:
    static constexpr int framesPerBlock = 8192;

    /** False when the audio is not stereo, is too long for a 32-bit RIFF
        size, or a write failed. */
    static bool write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate);

private:
    Wav24BitWriter() = delete;
};
