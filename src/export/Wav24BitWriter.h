#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

/** Writes stereo audio as a 24-bit PCM WAV file, block by block as it comes.

    The bytes are those the framework's WAV writer gives the same audio: its
    header (RIFF with a "JUNK" chunk that keeps room for a 64-bit header, a
    PCM "fmt " chunk, then "data"), and each sample limited to -1..1, scaled
    to 32 bits, rounded to the nearest and cut to its top 24 bits. The
    header goes first with the length expected; when the audio ends at
    another length the stream is moved back once at the end to write it
    again. The header and samples are converted into one buffer that goes
    out in one write each time it is full: the first write ends at a
    power-of-two offset of the stream and each later one is as long, a
    multiple of the 4096-byte page, so that a file's writes fill whole,
    aligned pages of the system's file cache. */
class Wav24BitWriter
{
public:
    /** The header's bytes before the first sample. */
    static constexpr int headerBytes = 104;
    /** The bytes of the first write (header and frames) and the frames of
        each later write. */
    static constexpr int firstWriteBytes = 1 << 19;
    static constexpr int framesPerBlock = 1 << 16;
    static constexpr int firstWriteFrames = (firstWriteBytes - headerBytes) / 6;

    /** Writes the header for `expectedFrames` frames to out, which must
        outlive the writer. */
    Wav24BitWriter (juce::OutputStream& out, double sampleRate, juce::int64 expectedFrames = 0);

    /** Adds frames of the two channels. False once any write has failed. */
    bool add (const float* left, const float* right, int count);

    /** Adds frames of 32-bit samples, left and right interleaved, at full
        scale 2^31: the bytes that add gives their floats (float) v / 2^31,
        found from the integers alone. */
    bool addFrames (const int32_t* interleaved, int count);

    /** Writes the frames still buffered and, when their count is not the one
        expected, the header again. False when a write failed or the audio is
        too long for a 32-bit RIFF size. */
    bool finish();

    /** The whole file of the audio in one go: false when the audio is not
        stereo, is too long, or a write failed. */
    static bool write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate);

    /** The frames' bytes as plain scalar code, one sample at a time: the
        vector loops of add and addFrames hold to it, and it packs what they
        leave. bytes takes 6 x count bytes and one to spare after them. */
    static void packReference (const float* left, const float* right, int count, uint8_t* bytes) noexcept;
    static void packFramesReference (const int32_t* interleaved, int count, uint8_t* bytes) noexcept;

private:
    /** The header for this many frames into the first bytes of dest; false
        when the audio is too long for a 32-bit RIFF size. */
    bool makeHeader (juce::int64 frames, uint8_t* dest);
    bool flushBlock();
    /** Converts count frames block by block: pack (bytes, first, n) packs
        the n frames from frame first into bytes. */
    template <typename Pack>
    bool addWith (int count, Pack&& pack);

    juce::OutputStream& out;
    const double sampleRate;
    juce::int64 headerFrames = 0;
    juce::int64 frames = 0;
    // The bytes in the block, the header's among them before the first write,
    // and the bytes that fill it.
    int buffered = 0;
    int blockEnd = firstWriteBytes;
    bool flushed = false;
    bool ok = true;
    // Samples go in as little-endian words whose top bytes the next sample
    // overwrites: a sample's four bytes, two frames' eight or two frames'
    // sixteen at a time, so four bytes to spare after the block.
    std::vector<uint8_t> block;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wav24BitWriter)
};
