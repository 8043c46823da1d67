// Sample import of a 10 s 48 kHz mono file (read, crop, pitch detection,
// rumble filter, octave copies and the hand-over of the set) against merely
// decoding the same file with the framework's reader, taken in turns so that
// both see the same machine: "ratio" is the median over the pairs of the
// import's CPU time to the decode's (both run on the calling thread alone, and
// the thread's own CPU time stands a shared machine's load better than the
// wall clock); "ratio_wall" is the same by the wall clock.

#include "audio/engine/EngineAudioSource.h"
#include "audio/sampling/SampleImporter.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 10 * 48000;

/** A plucked note: eight harmonics of 220 Hz decaying over the ten seconds. */
juce::File writeNote (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * h * t) / h;
        buffer.setSample (0, i, (float) (0.3 * v * std::exp (-0.4 * t)));
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

struct Seconds
{
    double cpu = 0.0, wall = 0.0;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

Seconds seconds (const std::function<void()>& f)
{
    const auto wall = juce::Time::getMillisecondCounterHiRes();
    const auto cpu = threadCpuSeconds();
    f();
    return { threadCpuSeconds() - cpu, (juce::Time::getMillisecondCounterHiRes() - wall) / 1000.0 };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.empty() ? 0.0 : (values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0);
}

void BM_SampleImportOverDecode (benchmark::State& state)
{
    TemporaryHome home;
    const auto file =
        writeNote (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumo2_bench_import.wav"));
    EngineAudioSource engine;
    SampleImporter importer (engine);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto decode = [&]
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[frames / 2]);
    };
    const auto import = [&]
    {
        if (! importer.importMelodic (file, "Bench", LumoMode::Lead))
            state.SkipWithError ("the import failed");
        engine.sampleSetManagers[0]->handleAsyncUpdate();
    };

    std::vector<double> ratios, wallRatios;
    Seconds importTime, decodeTime;
    int turn = 0;
    for (auto _ : state)
    {
        Seconds i, d;
        if (turn++ % 2 == 0)
        {
            d = seconds (decode);
            i = seconds (import);
        }
        else
        {
            i = seconds (import);
            d = seconds (decode);
        }
        importTime.cpu += i.cpu;
        decodeTime.cpu += d.cpu;
        ratios.push_back (i.cpu / d.cpu);
        wallRatios.push_back (i.wall / d.wall);
    }
    file.deleteFile();
    const auto n = (double) state.iterations();
    state.counters["ratio"] = median (ratios);
    state.counters["ratio_wall"] = median (wallRatios);
    state.counters["import_cpu_ms"] = 1000.0 * importTime.cpu / n;
    state.counters["decode_cpu_ms"] = 1000.0 * decodeTime.cpu / n;
}
} // namespace

BENCHMARK (BM_SampleImportOverDecode)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
