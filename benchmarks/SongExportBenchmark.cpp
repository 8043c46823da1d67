// Song export end to end, as the export thread runs it: the song's loops
// through the looper, the offline render with the song's presets, and the
// WAV encode and file write (or the movie), reported as a multiple of real
// time ("realtime"). The song is the four-part song of the engine's render
// benchmark: a drum pattern, a bass line, chords of four held a bar and a lead
// line on the construction presets, here as two-bar loops played for 60 s.
//
// What the export costs beyond the engine is measured by taking turns with the
// engine alone rendering the same events and as many samples as the export
// renders (song and tail). The stages are measured on their own, each against
// the same 60 s: the looper, the export's render step (looper, render loop,
// copies and progress), and the movie writer with and without its soundtrack.

#include "export/SongExport.h"
#include "export/StillPictureMovieWriter.h"
#include "export/Wav24BitWriter.h"
#include "support/EnginePresetTrees.h"
#include "support/MessageLoopWait.h"
#include "support/MidiLooperTestSupport.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

using LooperTest::Bytes;

namespace
{
constexpr int bars = 2;
constexpr int passes = 15; // 30 bars at 120 beats per minute: 60 s

class FixedChooser : public ExportDestinationChooser
{
public:
    explicit FixedChooser (juce::File f) : file (std::move (f)) {}
    void choose (const juce::String&, const juce::File&, const juce::String&,
                 std::function<void (const juce::File&)> onResult) override
    {
        onResult (file);
    }

private:
    juce::File file;
};

/** Notes at even steps: (delta before the first, step, count, note numbers cycling). */
Bytes pattern (int channel, int step, int count, std::initializer_list<int> notes, int velocity, int duration,
               int chordSize = 1)
{
    Bytes b;
    const std::vector<int> numbers (notes);
    for (int i = 0; i < count; ++i)
        for (int v = 0; v < chordSize; ++v)
            LooperTest::note (b, channel, v == 0 && i > 0 ? step : 0,
                              numbers[(size_t) ((i * chordSize + v) % (int) numbers.size())], velocity, 0, duration);
    return b;
}

juce::ValueTree presetEntry (const juce::String& uuid, juce::ValueTree sound)
{
    juce::ValueTree entry ("PresetEntry");
    entry.setProperty ("uuid", uuid, nullptr);
    entry.appendChild (sound, nullptr);
    return entry;
}

struct Fixture
{
    struct Part
    {
        const char* name;
        Bytes loop;
        juce::ValueTree sound;
    };

    Fixture()
    {
        using namespace EnginePresetTrees;
        juce::ValueTree library ("PresetLibrary");
        song.setProperty ("name", "Benchmark", nullptr);
        song.setProperty ("tempo", 120.0, nullptr);

        parts = {
            { "Drums", pattern (0, 240, 16, { 36, 42, 38, 42 }, 110, 100),
              kitPreset (EnginePatchDefaults::defaultKitPatch) },
            { "Bass", pattern (0, 480, 8, { 36, 38, 40, 41, 43, 45, 47, 48 }, 100, 440),
              synthPreset (EnginePatchDefaults::defaultLeadPatch) },
            { "Chords", pattern (0, 1920, 2, { 48, 52, 55, 59, 50, 53, 57, 60 }, 90, 1900, 4),
              synthPreset (EnginePatchDefaults::defaultLeadPatch) },
            { "Lead", pattern (0, 240, 16, { 72, 74, 76, 77, 79, 81, 83, 84 }, 100, 220),
              synthPreset (EnginePatchDefaults::defaultLeadPatch) },
        };
        for (const auto& p : parts)
        {
            const auto uuid = juce::Uuid().toString();
            juce::ValueTree list ("PresetList");
            list.setProperty ("mode", p.name, nullptr);
            list.appendChild (presetEntry (uuid, p.sound), nullptr);
            library.appendChild (list, nullptr);

            juce::ValueTree mode ("Mode");
            mode.setProperty ("name", p.name, nullptr);
            juce::ValueTree ref ("PresetRef");
            ref.setProperty ("fileName", juce::String (p.name) + "_" + uuid + ".preset", nullptr);
            mode.appendChild (ref, nullptr);
            juce::ValueTree loop ("LoopData");
            loop.setProperty ("writeIndex", (int) p.loop.size(), nullptr);
            loop.setProperty ("nBars", bars, nullptr);
            loop.setProperty ("eventData", juce::Base64::toBase64 (p.loop.data(), p.loop.size()), nullptr);
            mode.appendChild (loop, nullptr);
            song.appendChild (mode, nullptr);
        }
        runtime.appendChild (library, nullptr);
    }

    /** One export, from the request until its completion call and every
        record write it posted have run. The message thread waits blocked,
        as the application's loop does, instead of polling its queue: the
        posted writes are applied after the thread ends. */
    void exportOnce (const juce::String& type, const juce::File& file)
    {
        juce::WaitableEvent done;
        SongExport exporter (std::make_unique<FixedChooser> (file));
        exporter.init ({}, runtime);
        exporter.exportSong (type, song, passes, [&done] (juce::File) { done.signal(); });
        done.wait (600000);
        exporter.waitForThreadToExit (600000);
        MessageLoopWait::runPostedMessages (600000);
    }

    /** An export whose destination dialog was dismissed: prepared as for a
        run (song copied, presets loaded), its steps are called directly. */
    std::unique_ptr<SongExport> prepared (const juce::String& type)
    {
        auto exporter = std::make_unique<SongExport> (std::make_unique<FixedChooser> (juce::File()));
        exporter->init ({}, runtime);
        exporter->exportSong (type, song, passes, {});
        return exporter;
    }

    TemporaryHome home;
    juce::ValueTree runtime { "Lumo" };
    juce::ValueTree song { "SongEntry" };
    std::vector<Part> parts;
};

constexpr double songSeconds = 60.0;

/** Wall time and the process's CPU time (all its threads) of the timed parts,
    reported as multiples of real time: "realtime" by the wall clock, which
    other work on a shared machine slows, and "realtime_cpu" by the CPU time
    the export itself took. */
struct Stopwatch
{
    template <typename Work>
    void time (Work&& work)
    {
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = std::clock();
        work();
        cpuSeconds += (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    }

    void report (benchmark::State& state) const
    {
        state.counters["realtime"] = (double) state.iterations() * songSeconds / wallSeconds;
        state.counters["realtime_cpu"] = (double) state.iterations() * songSeconds / cpuSeconds;
    }

    double wallSeconds = 0.0, cpuSeconds = 0.0;
};

/** The export's rendered song: its length and the events the export feeds. */
struct RenderedSong
{
    struct Event
    {
        juce::int64 sample;
        int part;
        juce::MidiMessage message;
    };

    explicit RenderedSong (Fixture& fixture)
    {
        auto exporter = fixture.prepared ("audio");
        audio = exporter->generateAudio();
        MessageLoopWait::runPostedMessages (60000);
        auto midiExporter = fixture.prepared ("audio");
        const auto midi = midiExporter->generateMidi();
        const double samplesPerBeat = 2880000.0 / 120.0;
        for (int k = 0; k < std::min (4, midi.getNumTracks()); ++k)
            for (const auto* holder : *midi.getTrack (k))
                if (! holder->message.isMetaEvent())
                    events.push_back ({ (juce::int64) std::llround (holder->message.getTimeStamp() /
                                                                    SongExport::ticksPerBeat * samplesPerBeat),
                                        k, holder->message });
        std::stable_sort (events.begin(), events.end(),
                          [] (const Event& a, const Event& b) { return a.sample < b.sample; });
    }

    juce::AudioBuffer<float> audio;
    std::vector<Event> events;
};


void runExport (benchmark::State& state, const char* type, const char* fileName)
{
    Fixture fixture;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fileName);
    // The work runs on the export thread: the benchmark's own CPU column is
    // the waiting message thread's.
    Stopwatch watch;
    for (auto _ : state)
    {
        // Each export makes a new file, as one of a new song does: truncating
        // the file of the last pass would first wait for its bytes to reach
        // the disk.
        file.deleteFile();
        watch.time ([&] { fixture.exportOnce (type, file); });
    }
    file.deleteFile();
    watch.report (state);
}

void BM_SongExportWav (benchmark::State& state)
{
    runExport (state, "audio", "lumo2_bench_export.wav");
}
void BM_SongExportVideo (benchmark::State& state)
{
    runExport (state, "video", "lumo2_bench_export.mp4");
}

/** The engine alone: the export's events and as many samples as it renders
    (one block past what it keeps), 256 frames a call. */
void renderEngineOnly (const Fixture& fixture, const RenderedSong& rendered, Stopwatch& watch)
{
    const auto frames = (juce::int64) rendered.audio.getNumSamples() + SongExport::renderBlockSize;
    juce::AudioBuffer<float> block (2, SongExport::renderBlockSize);
    auto engine = std::make_unique<EngineAudioSource>();
    for (int k = 0; k < 4; ++k)
        engine->readPatchValueTree (k, fixture.parts[(size_t) (3 - k)].sound, {});
    engine->prepareToPlay (SongExport::renderBlockSize, SongExport::sampleRate);
    // On a thread of its own, as the export renders: both start on a new
    // thread wherever the system places it.
    watch.time (
        [&]
        {
            std::thread renderer (
                [&]
                {
                    size_t next = 0;
                    for (juce::int64 position = 0; position < frames; position += SongExport::renderBlockSize)
                    {
                        for (; next < rendered.events.size() &&
                               rendered.events[next].sample < position + SongExport::renderBlockSize;
                             ++next)
                            engine->postMidiMessage (rendered.events[next].part,
                                                     rendered.events[next].message.getRawData(),
                                                     rendered.events[next].message.getRawDataSize());
                        engine->getNextAudioBlock (
                            juce::AudioSourceChannelInfo (&block, 0, SongExport::renderBlockSize));
                    }
                });
            renderer.join();
        });
    benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    engine->releaseResources();
}

/** The median of the values. */
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

/** The WAV export end to end and the engine alone on the same song, taken in
    turns so that both see the same machine: "overhead" is what the export
    costs beyond the engine's render, as a fraction of it: the median over
    the pairs of the export's CPU time (all its threads) to the engine's, and
    "overhead_wall" the same by the wall clock. A pair's two runs are close
    in time, so the median over pairs stands a shared machine's load better
    than totals do. "realtime_engine" and "realtime" are the two rates. */
void BM_SongExportWavOverEngine (benchmark::State& state)
{
    Fixture fixture;
    const RenderedSong rendered (fixture);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumo2_bench_pair.wav");
    Stopwatch engine, exported;
    std::vector<double> cpuRatios, wallRatios;
    int turn = 0;
    for (auto _ : state)
    {
        file.deleteFile();
        const Stopwatch engineBefore = engine, exportedBefore = exported;
        auto exportOnce = [&] { exported.time ([&] { fixture.exportOnce ("audio", file); }); };
        if (turn++ % 2 == 0)
        {
            renderEngineOnly (fixture, rendered, engine);
            exportOnce();
        }
        else
        {
            exportOnce();
            renderEngineOnly (fixture, rendered, engine);
        }
        cpuRatios.push_back ((exported.cpuSeconds - exportedBefore.cpuSeconds) /
                             (engine.cpuSeconds - engineBefore.cpuSeconds));
        wallRatios.push_back ((exported.wallSeconds - exportedBefore.wallSeconds) /
                              (engine.wallSeconds - engineBefore.wallSeconds));
    }
    file.deleteFile();
    const auto n = (double) state.iterations();
    state.counters["realtime"] = n * songSeconds / exported.wallSeconds;
    state.counters["realtime_cpu"] = n * songSeconds / exported.cpuSeconds;
    state.counters["realtime_engine"] = n * songSeconds / engine.cpuSeconds;
    state.counters["overhead"] = median (cpuRatios) - 1.0;
    state.counters["overhead_wall"] = median (wallRatios) - 1.0;
}

/** A step of a prepared export: the looper alone, the song's loops into four
    MIDI tracks (argument 0), or the render step (argument 1): looper, render
    loop, copies and the progress writes, until the message thread has run
    them. */
void BM_SongExportStageSteps (benchmark::State& state)
{
    Fixture fixture;
    Stopwatch watch;
    for (auto _ : state)
    {
        auto exporter = fixture.prepared ("audio");
        watch.time (
            [&]
            {
                if (state.range (0) == 0)
                {
                    benchmark::DoNotOptimize (exporter->generateMidi().getNumTracks());
                }
                else
                {
                    benchmark::DoNotOptimize (exporter->generateAudio().getNumSamples());
                    MessageLoopWait::runPostedMessages (60000);
                }
            });
    }
    watch.report (state);
}

/** The WAV of the rendered song: converted into memory (argument 0), or
    written to a new file as the export writes it (argument 1). */
void BM_SongExportStageWavWriter (benchmark::State& state)
{
    Fixture fixture;
    const RenderedSong rendered (fixture);
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumo2_bench_writer.wav");
    juce::MemoryBlock memory ((size_t) rendered.audio.getNumSamples() * 6 + 1024);
    Stopwatch watch;
    for (auto _ : state)
    {
        file.deleteFile();
        bool written = false;
        if (state.range (0) == 0)
        {
            juce::MemoryOutputStream out (memory, false);
            watch.time ([&] { written = Wav24BitWriter::write (out, rendered.audio, SongExport::sampleRate); });
        }
        else
        {
            watch.time (
                [&]
                {
                    juce::FileOutputStream out (file, 0);
                    written = Wav24BitWriter::write (out, rendered.audio, SongExport::sampleRate);
                });
        }
        if (! written)
            state.SkipWithError ("write failed");
    }
    file.deleteFile();
    watch.report (state);
}

/** The movie of the rendered song (argument 0), or of its picture alone with
    the same number of frames and a one-sample soundtrack (argument 1). */
void BM_SongExportStageMovieWriter (benchmark::State& state)
{
    Fixture fixture;
    const RenderedSong rendered (fixture);
    const auto picture = SongExport::generateImage();
    const int numFrames =
        (int) std::ceil (rendered.audio.getNumSamples() / SongExport::sampleRate * SongExport::framesPerSecond);
    juce::AudioBuffer<float> oneSample (2, 1);
    oneSample.clear();
    const auto& audio = state.range (0) == 0 ? rendered.audio : oneSample;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumo2_bench_movie.mp4");
    Stopwatch watch;
    for (auto _ : state)
    {
        juce::String error;
        auto result = StillPictureMovieWriter::Result::failed;
        watch.time (
            [&]
            {
                result = StillPictureMovieWriter::write (picture, numFrames, SongExport::framesPerSecond, audio,
                                                         SongExport::sampleRate, file, {}, error);
            });
        if (result != StillPictureMovieWriter::Result::written)
            state.SkipWithError (error.toRawUTF8());
    }
    file.deleteFile();
    watch.report (state);
}
} // namespace

BENCHMARK (BM_SongExportWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_SongExportVideo)->Unit (benchmark::kMillisecond)->Iterations (4)->UseRealTime();
BENCHMARK (BM_SongExportWavOverEngine)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();
BENCHMARK (BM_SongExportStageSteps)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_SongExportStageWavWriter)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5)
    ->UseRealTime();
BENCHMARK (BM_SongExportStageMovieWriter)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2)
    ->UseRealTime();
