#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/NoiseGenerator.h"
#include "audio/engine/SynthVoice.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The synth voices' oscillator integrators and loop damping run side by side
// in AVX2 lanes, up to eight voices a pass, against each voice run alone by
// the scalar path: two groups of voices on the same random patches and the
// same random playing, one rendering on each copy, must leave every voice's
// sources, loop and states equal, bit for bit, for any number of voices.

using KernelComparison::sameBits;

namespace
{
/** Voices wired as a part wires them, each on its own patch and ring. */
struct VoiceGroup
{
    bool avx2 = false;
    NoiseGenerator noise;
    SampleRequestQueue queue;
    SynthScratch scratch {};
    SynthPartEnvelopes envelopes;
    int16_t output[32] = {};
    std::vector<SynthPatch> patches;
    std::vector<std::array<int16_t, SynthVoice::ringSize>> rings;
    std::vector<SynthVoice> voices;

    VoiceGroup (bool useAvx2, const std::vector<SynthPatch>& drawn)
        : avx2 (useAvx2), patches (drawn), rings (drawn.size()), voices (drawn.size())
    {
        // Built under its copy's choice: the oscillators keep it.
        KernelComparison::ScopedChoice choice (avx2);
        for (size_t i = 0; i < voices.size(); ++i)
        {
            rings[i].fill (0);
            voices[i] = SynthVoice();
            voices[i].init (&scratch, rings[i].data(), &envelopes, noise.noiseBlock[0], output, &queue);
            voices[i].setPatch (&patches[i], nullptr);
        }
    }

    std::vector<bool> block()
    {
        KernelComparison::ScopedChoice choice (avx2);
        noise.generate();
        std::vector<SynthVoice*> sounding;
        for (auto& v : voices)
            if (v.isActive())
                sounding.push_back (&v);
        bool rendered[64] = {};
        SynthVoice::renderSources (sounding.data(), rendered, (int) sounding.size());
        std::vector<bool> result (rendered, rendered + sounding.size());
        for (auto* v : sounding)
            v->finishBlock();
        return result;
    }
};

testing::AssertionResult sameVoice (const SynthVoice& x, const SynthVoice& y)
{
    if (x.osc1.integrator != y.osc1.integrator || x.osc2.integrator != y.osc2.integrator)
        return testing::AssertionFailure() << "integrators";
    if (x.waveguideLowpass != y.waveguideLowpass || x.dcBlocker != y.dcBlocker || x.limiterGain != y.limiterGain ||
        x.writeIndex != y.writeIndex || x.blockEnergy != y.blockEnergy || x.active != y.active)
        return testing::AssertionFailure() << "loop state";
    if (auto mixes = sameBits (x.mix, y.mix, 32); ! mixes)
        return mixes << " (mix)";
    return sameBits (x.ring, y.ring, SynthVoice::ringSize) << " (loop)";
}
} // namespace

TEST (SynthVoiceGroupKernelTest, VoicesSideBySideMatchEachVoiceAlone)
{
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
    // One voice, passes left with one voice (run alone), part-filled and
    // full vectors and passes, the engine's most (13) and the most that wait
    // for side-by-side passes (16), and beyond.
    for (int count : { 1, 2, 4, 5, 7, 8, 9, 13, 16, 17 })
    {
        SCOPED_TRACE ("voices " + std::to_string (count));
        KernelComparison::forEachSeededRound (
            2,
            [count] (std::mt19937& r)
            {
                std::vector<SynthPatch> patches ((size_t) count);
                for (auto& p : patches)
                    KernelComparison::drawBlock (r, synth_voice_parameters, p.bytes);
                auto baseline = std::make_unique<VoiceGroup> (false, patches);
                auto avx2 = std::make_unique<VoiceGroup> (true, patches);
                VoiceGroup* groups[2] = { baseline.get(), avx2.get() };
                for (int block = 0; block < 300; ++block)
                {
                    SCOPED_TRACE ("block " + std::to_string (block));
                    for (int v = 0; v < count; ++v)
                    {
                        // Most voices sound most of the time; now and then one
                        // starts, ends or is bent or touched.
                        const unsigned event = r() % 40;
                        const int note = 12 + (int) (r() % 100), velocity = 1 + (int) (r() % 127);
                        const float bend = std::uniform_real_distribution<float> (0.5f, 2.0f) (r);
                        const int source = (int) (r() % 4);
                        const uint8_t value = (uint8_t) (r() % 128);
                        for (auto* g : groups)
                        {
                            SynthVoice& voice = g->voices[(size_t) v];
                            if (event < 3 || (block == 0 && event < 36))
                                voice.attack (note, velocity, event == 1);
                            else if (event == 3)
                                voice.release (velocity);
                            else if (event == 4)
                                voice.setPitchFactor (bend);
                            else if (event == 5)
                                voice.setSource (source, value);
                        }
                    }
                    const auto renderedBaseline = baseline->block();
                    ASSERT_EQ (renderedBaseline, avx2->block());
                    for (int v = 0; v < count; ++v)
                        ASSERT_TRUE (sameVoice (baseline->voices[(size_t) v], avx2->voices[(size_t) v]))
                            << " voice " << v;
                }
            });
    }
}
