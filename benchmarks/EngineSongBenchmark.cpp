// Offline render of a four-part song through the engine host, as the song
// export renders it (512-frame requests): a drum pattern, a bass line, chords
// and a lead on the construction presets with both effects on, reported as a
// multiple of real time ("realtime"). The song length is the argument in
// seconds, so equal figures across lengths show that the cost grows linearly.
// The "every voice" case keeps all six voices of both polyphonic parts, the
// bass and every kit voice sounding at once.

#include "support/EnginePresetTrees.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int stepFrames = 3000; // an eighth of a beat at 120 beats per minute

void post (EngineAudioSource& s, int part, uint8_t status, uint8_t d0, uint8_t d1)
{
    const uint8_t m[3] = { status, d0, d1 };
    s.postMidiMessage (part, m, 3);
}

std::unique_ptr<EngineAudioSource> makeSong()
{
    using namespace EnginePresetTrees;
    auto s = std::make_unique<EngineAudioSource>();
    s->readPatchValueTree (0, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    s->readPatchValueTree (1, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    s->readPatchValueTree (2, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    s->readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
    s->readPatchValueTree (4, mixPreset (EnginePatchDefaults::defaultMixerParams), {});
    s->prepareToPlay (512, 48000.0);
    return s;
}

/** Events of one step of the song (eighth notes; a bar is 32 steps). */
void songStep (EngineAudioSource& s, int step, bool everyVoice)
{
    const int inBar = step % 32;
    const uint8_t drum = (uint8_t) (inBar % 8 == 0 ? 36 : (inBar % 8 == 4 ? 38 : 42));
    post (s, 3, 0x99, drum, 110);
    if (everyVoice)
        for (uint8_t n : { 36, 38, 39, 43, 45, 42, 49, 51, 70 })
            post (s, 3, 0x99, n, 100);
    if (step % 4 == 0)
    {
        post (s, 2, 0x80, (uint8_t) (36 + (step / 4 + 11) % 12), 0);
        post (s, 2, 0x90, (uint8_t) (36 + (step / 4) % 12), 100);
    }
    if (inBar == 0)
    {
        const int root = 48 + (step / 32) % 5;
        const int voices = everyVoice ? 6 : 4;
        for (int v = 0; v < voices; ++v)
        {
            post (s, 1, 0x80, (uint8_t) (root - 1 + v * 4), 0);
            post (s, 1, 0x90, (uint8_t) (root + v * 4), 90);
        }
    }
    if (everyVoice)
        post (s, 0, 0x90, (uint8_t) (60 + step % 24), 100); // six sounding, the oldest stolen
    else if (step % 2 == 0)
    {
        post (s, 0, 0x80, (uint8_t) (72 + (step / 2 + 7) % 8), 0);
        post (s, 0, 0x90, (uint8_t) (72 + (step / 2) % 8), 100);
    }
}

void renderSong (benchmark::State& state, bool everyVoice)
{
    const int seconds = (int) state.range (0);
    const int steps = seconds * 48000 / stepFrames;
    juce::AudioBuffer<float> buffer (2, 512);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto s = makeSong();
        state.ResumeTiming();
        for (int step = 0; step < steps; ++step)
        {
            songStep (*s, step, everyVoice);
            for (int done = 0; done < stepFrames; done += 512)
                s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, std::min (512, stepFrames - done)));
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}

void BM_SongOfflineRender (benchmark::State& state)
{
    renderSong (state, false);
}
void BM_SongOfflineRenderEveryVoice (benchmark::State& state)
{
    renderSong (state, true);
}
} // namespace

BENCHMARK (BM_SongOfflineRender)->Arg (15)->Arg (30)->Arg (60)->Arg (120)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SongOfflineRenderEveryVoice)->Arg (60)->Unit (benchmark::kMillisecond);
