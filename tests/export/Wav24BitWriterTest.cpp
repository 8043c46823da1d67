#include "export/Wav24BitWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
/** What the framework's own WAV writer makes of the audio. */
juce::MemoryBlock frameworkWav (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 24, {}, 0));
    if (writer != nullptr && audio.getNumSamples() > 0)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return bytes; // the writer, gone, has written its final header
}

/** Samples at the edges of the conversion first, then noise past full scale. */
juce::AudioBuffer<float> testAudio (int numFrames)
{
    const float step = 1.0f / 8388608.0f; // one 24-bit step
    const float edges[] = { 0.0f,
                            1.0f,
                            -1.0f,
                            1.5f,
                            -1.5f,
                            0.999999f,
                            -0.999999f,
                            1.0e-9f,
                            -1.0e-9f,
                            step,
                            -step,
                            0.5f * step,
                            -0.5f * step,
                            1.5f * step,
                            0.5f / 2147483648.0f,
                            -0.5f / 2147483648.0f,
                            0.25f + 0.5f * step,
                            -0.25f - 0.5f * step };
    juce::AudioBuffer<float> audio (2, numFrames);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-1.2f, 1.2f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numFrames; ++i)
        {
            const int edge = i * 2 + channel;
            audio.setSample (channel, i, edge < (int) std::size (edges) ? edges[edge] : level (random));
        }
    return audio;
}
} // namespace

TEST (Wav24BitWriterTest, WritesTheBytesOfTheFrameworksWavWriterAcrossBlockEdges)
{
    // Around the end of the first write (header and frames), then of a later one.
    constexpr int first = Wav24BitWriter::firstWriteFrames, later = Wav24BitWriter::framesPerBlock;
    for (int frames : { 0, 1, 9, first - 1, first, first + 1, first + later, first + 2 * later + 77 })
    {
        SCOPED_TRACE (frames);
        const auto audio = testAudio (frames);
        const auto expected = frameworkWav (audio);
        ASSERT_GT (expected.getSize(), 0u);

        // In one go with the length known, and as a render hands it over: in
        // blocks of 256 with no length known until the end.
        juce::MemoryOutputStream whole, streamed;
        ASSERT_TRUE (Wav24BitWriter::write (whole, audio, 48000.0));
        {
            Wav24BitWriter writer (streamed, 48000.0);
            for (int start = 0; start < frames; start += 256)
                ASSERT_TRUE (writer.add (audio.getReadPointer (0, start), audio.getReadPointer (1, start),
                                         std::min (256, frames - start)));
            ASSERT_TRUE (writer.finish());
        }
        for (const auto* written : { &whole, &streamed })
        {
            ASSERT_EQ (written->getDataSize(), expected.getSize());
            const auto* ours = static_cast<const uint8_t*> (written->getData());
            const auto* theirs = static_cast<const uint8_t*> (expected.getData());
            // The header compared whole, so that a difference shows where it lies.
            constexpr size_t headerSize = 104;
            EXPECT_EQ (std::vector<int> (ours, ours + headerSize), std::vector<int> (theirs, theirs + headerSize));
            EXPECT_EQ (std::memcmp (ours + headerSize, theirs + headerSize, expected.getSize() - headerSize), 0);
        }
    }
}


TEST (Wav24BitWriterTest, IntegerFramesWriteTheBytesOfTheirFloats)
{
    // Where the float of an integer is rounded, where the scaled product is
    // (just above 2^30, where it meets a tie), and the ends of the range;
    // then noise, as frames interleaved in the engine's order.
    constexpr int32_t two24 = 1 << 24, two30 = 1 << 30;
    const int32_t edges[] = { 0,
                              1,
                              -1,
                              255,
                              256,
                              -256,
                              -257,
                              two24 - 1,
                              two24,
                              two24 + 1,
                              -two24 - 1,
                              two30 - 1,
                              two30,
                              two30 + 64,
                              two30 + 128,
                              two30 + 192,
                              two30 + 256,
                              two30 + 320,
                              two30 + 384,
                              two30 + 512,
                              -two30,
                              -two30 - 128,
                              -two30 - 192,
                              -two30 - 256,
                              -two30 - 320,
                              -two30 - 384,
                              2147483647,
                              2147483647 - 63,
                              2147483647 - 64,
                              2147483647 - 192,
                              -2147483647,
                              -2147483647 - 1,
                              -2147483647 + 64 };
    constexpr int frames = Wav24BitWriter::firstWriteFrames + 1000;
    std::vector<int32_t> interleaved ((size_t) frames * 2);
    std::mt19937 random (11);
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = i < std::size (edges) ? edges[i] : (int32_t) random();
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, (float) interleaved[(size_t) (2 * i + channel)] * (1.0f / 2147483648.0f));

    juce::MemoryOutputStream fromFloats, fromFrames;
    ASSERT_TRUE (Wav24BitWriter::write (fromFloats, audio, 48000.0));
    {
        // In uneven pieces, across the first write's end.
        Wav24BitWriter writer (fromFrames, 48000.0);
        for (int start = 0, n = 1; start < frames; start += n, n = n % 509 + 7)
            ASSERT_TRUE (writer.addFrames (interleaved.data() + 2 * start, std::min (n, frames - start)));
        ASSERT_TRUE (writer.finish());
    }
    ASSERT_EQ (fromFrames.getDataSize(), fromFloats.getDataSize());
    const auto* ours = static_cast<const uint8_t*> (fromFrames.getData());
    const auto* theirs = static_cast<const uint8_t*> (fromFloats.getData());
    for (size_t i = 0; i < std::size (edges); ++i)
        EXPECT_EQ (std::vector<int> (ours + 104 + 3 * i, ours + 107 + 3 * i),
                   std::vector<int> (theirs + 104 + 3 * i, theirs + 107 + 3 * i))
            << edges[i];
    EXPECT_EQ (std::memcmp (ours, theirs, fromFloats.getDataSize()), 0);
}
