// Render cost of the sound engine's parts per 32-frame block at 48 kHz, one
// core, each reported as a multiple of real time (the "realtime" counter: the
// audio seconds rendered per second of work): a six-voice chord on a
// polyphonic part, a held note on the monophonic part, a pattern that keeps
// every kit voice (drums, cymbals, shaker, sample drums) busy, and each of the
// two send effects on a full send bus.

#include "support/EngineTestRig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double blockSeconds = 32.0 / 48000.0;

void reportRealtime (benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
}

void BM_PolyChordSixVoices (benchmark::State& state)
{
    auto rig = std::make_unique<EngineTestRig>();
    for (int n : { 48, 55, 60, 64, 67, 71 })
        rig->poly.attack (n, 1, 100);
    for (auto _ : state)
    {
        rig->noise.generate();
        rig->poly.process();
        benchmark::DoNotOptimize (rig->poly.output[0]);
    }
    reportRealtime (state);
    state.counters["voices"] = rig->poly.activeVoices();
}

void BM_MonoPart (benchmark::State& state)
{
    auto rig = std::make_unique<EngineTestRig>();
    rig->mono.noteOn (36, 1, 100);
    for (auto _ : state)
    {
        rig->noise.generate();
        rig->mono.process();
        benchmark::DoNotOptimize (rig->mono.output[0]);
    }
    reportRealtime (state);
}

void BM_DrumPatternEveryKitVoice (benchmark::State& state)
{
    auto rig = std::make_unique<EngineTestRig>();
    TestSampleSet set (3);
    set.set.numNoteRanges = 16;
    for (int w = 0; w < 16; ++w)
    {
        if (w < 15)
            set.set.noteThresholds[w] = (uint8_t) (w * 4 + 3);
        set.set.numVelocityRanges[w] = 1;
        set.set.sampleMap[w][0] = (uint16_t) w;
        std::vector<int16_t> frames (48000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = (int16_t) (((int) (i * (w + 3)) % 200 - 100) * 200);
        set.setSlot (w, std::move (frames), 220.0f);
    }
    rig->slots[3] = set.slot();
    rig->applyPatches (nullptr, &set.set);
    int block = 0;
    for (auto _ : state)
    {
        // Every kit slot (25 of them) is struck once per 50 blocks, two at a time.
        if (block % 4 == 0)
        {
            const int slot = (block / 4) % KitPatch::numSlots;
            rig->kit.noteOn (9, rig->kitPatch.midiNotes[slot], 100);
            rig->kit.noteOn (9, rig->kitPatch.midiNotes[(slot + 12) % KitPatch::numSlots], 90);
        }
        ++block;
        rig->beginBlock();
        rig->kit.render();
        benchmark::DoNotOptimize (rig->mainMix[0][0]);
    }
    reportRealtime (state);
}

void fillSend (EngineTestRig& rig)
{
    rig.noise.generate();
    for (int k = 0; k < 32; ++k)
    {
        rig.fxSend[k][0] = rig.noise.noiseBlock[1][k] * 8000;
        rig.fxSend[k][1] = rig.noise.noiseBlock[0][k] * 8000;
    }
}

void BM_Reverb (benchmark::State& state)
{
    auto rig = std::make_unique<EngineTestRig>();
    int16_t reverbIn[16], delayIn[16], left[16], right[16];
    for (auto _ : state)
    {
        fillSend (*rig);
        rig->decimator.process (rig->fxSend, reverbIn, delayIn);
        rig->reverb.process (reverbIn, rig->noise.noiseBlock[0], left, right);
        rig->reverbReturn.add (rig->mainMix, left, right, EffectReturn::reverbGain (149));
        benchmark::DoNotOptimize (rig->mainMix[0][0]);
    }
    reportRealtime (state);
}

void BM_Delay (benchmark::State& state)
{
    auto rig = std::make_unique<EngineTestRig>();
    int16_t reverbIn[16], delayIn[16], delayed[16];
    for (auto _ : state)
    {
        fillSend (*rig);
        rig->decimator.process (rig->fxSend, reverbIn, delayIn);
        rig->delay.process (delayIn, delayed);
        rig->delayReturn.add (rig->mainMix, delayed, nullptr, EffectReturn::delayGain (100));
        benchmark::DoNotOptimize (rig->mainMix[0][0]);
    }
    reportRealtime (state);
}
} // namespace

BENCHMARK (BM_PolyChordSixVoices);
BENCHMARK (BM_MonoPart);
BENCHMARK (BM_DrumPatternEveryKitVoice);
BENCHMARK (BM_Reverb);
BENCHMARK (BM_Delay);
