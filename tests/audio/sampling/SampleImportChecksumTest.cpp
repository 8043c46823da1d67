// Pins what an import makes of a table of sounds: a hash over every octave
// copy's 16-bit data, length and pitch. A change that is meant to keep the
// import's results (a faster path, the wider copies of its loops) must keep
// every one of them. The suite runs it once more on the baseline kernels.
#include "audio/sampling/SampleImporter.h"

#include "audio/engine/EngineAudioSource.h"
#include "support/SamplingTestSupport.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace SamplingTestSupport;

namespace
{
/** Ten seconds of a plucked 220 Hz note: eight harmonics decaying. */
std::vector<float> pluck()
{
    std::vector<float> x (480000);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / 48000.0;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * h * t) / h;
        x[i] = (float) (0.3 * v * std::exp (-0.4 * t));
    }
    return x;
}

std::vector<float> noise (float seconds)
{
    juce::Random random (5);
    std::vector<float> x ((size_t) (seconds * 48000.0f));
    for (auto& v : x)
        v = (random.nextFloat() - 0.5f) * 0.6f;
    return x;
}

/** FNV-1a over the set's slots: their samples, lengths and pitches. */
uint64_t setHash (const SampleSetManager& m)
{
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h] (uint32_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < stSampleSet::numSlots; ++i)
        if (const auto& b = m.sampleBuffers[i]; b != nullptr)
        {
            for (uint32_t k = 0; k < b->length; ++k)
                add ((uint16_t) b->data[k]);
            add (b->length);
            uint32_t pitch;
            std::memcpy (&pitch, &m.currentInfos[i].pitch, sizeof pitch);
            add (pitch);
        }
    return h;
}
} // namespace

TEST (SampleImportChecksumTest, EveryOctaveCopyKeepsItsSamples)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        double rate;
        uint64_t hash;
    };
    const Case cases[] = {
        { "pluck", pluck(), 48000.0, 0x3e4444ddc9db1203ull },
        { "sine", tone (440.0f, 1.0f), 48000.0, 0x9f230d3dec24f00dull },
        { "harmonics", tone (110.0f, 2.0f, 48000.0f, { 1.0f, 0.5f, 0.33f, 0.25f, 0.2f }), 44100.0,
          0xefa1340f6cfe88f0ull },
        { "short", join ({ silence (0.3f), tone (261.63f, 0.2f), silence (0.5f) }), 48000.0, 0x1f539b826795cc0eull },
        { "click", join ({ tone (3000.0f, 0.01f), silence (1.0f), tone (330.0f, 1.5f, 48000.0f, { 1.0f, 0.4f }) }),
          48000.0, 0xf5803b6df06d7891ull },
        { "noise", join ({ noise (1.0f), tone (70.0f, 3.0f) }), 22050.0, 0x0d1c4bee850f75fbull },
        { "high", tone (7040.0f, 0.5f), 48000.0, 0xe6387228ed5bc110ull },
        { "twice", join ({ tone (440.0f, 0.3f), silence (0.1f), tone (440.0f, 0.3f) }), 96000.0,
          0x49a9597ce9fb028cull },
    };

    TemporaryHome home;
    EngineAudioSource engine;
    SampleImporter importer (engine);
    juce::TemporaryFile dir;
    dir.getFile().createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeWav (dir.getFile().getChildFile (juce::String (c.name) + ".wav"), c.rate, c.samples);
        ASSERT_TRUE (importer.importMelodic (file, c.name, LumoMode::Lead));
        EXPECT_EQ (setHash (*engine.sampleSetManagers[0]), c.hash);
    }
}
