// Song export end to end, as the export thread runs it: the song's loops
// through the looper, the offline render with the song's presets, and the
// WAV encode and file write (or the movie), reported as a multiple of real
// time ("realtime"). The song is the four-part song of the engine's render
// benchmark: a drum pattern, a bass line, chords of four held a bar and a lead
// line on the construction presets, here as two-bar loops played for 60 s.

#include "audio/engine/MidiLooperTestSupport.h"
#include "export/SongExport.h"
#include "foundation/TemporaryHome.h"
#include "support/EnginePresetTrees.h"
#include "support/MessageLoopWait.h"

#include <benchmark/benchmark.h>

#include <atomic>

using LooperTest::Bytes;

namespace
{
constexpr int bars = 2;
constexpr int passes = 15;   // 30 bars at 120 beats per minute: 60 s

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
            LooperTest::note (b, channel, v == 0 && i > 0 ? step : 0, numbers[(size_t) ((i * chordSize + v) % (int) numbers.size())],
                              velocity, 0, duration);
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
    Fixture()
    {
        using namespace EnginePresetTrees;
        juce::ValueTree library ("PresetLibrary");
        song.setProperty ("name", "Benchmark", nullptr);
        song.setProperty ("tempo", 120.0, nullptr);

        const struct
        {
            const char* part;
            Bytes loop;
            juce::ValueTree sound;
        } parts[] = {
            { "Drums", pattern (0, 240, 16, { 36, 42, 38, 42 }, 110, 100), kitPreset (EnginePatchDefaults::defaultKitPatch) },
            { "Bass", pattern (0, 480, 8, { 36, 38, 40, 41, 43, 45, 47, 48 }, 100, 440), synthPreset (EnginePatchDefaults::defaultLeadPatch) },
            { "Chords", pattern (0, 1920, 2, { 48, 52, 55, 59, 50, 53, 57, 60 }, 90, 1900, 4), synthPreset (EnginePatchDefaults::defaultLeadPatch) },
            { "Lead", pattern (0, 240, 16, { 72, 74, 76, 77, 79, 81, 83, 84 }, 100, 220), synthPreset (EnginePatchDefaults::defaultLeadPatch) },
        };
        for (const auto& p : parts)
        {
            const auto uuid = juce::Uuid().toString();
            juce::ValueTree list ("PresetList");
            list.setProperty ("mode", p.part, nullptr);
            list.appendChild (presetEntry (uuid, p.sound), nullptr);
            library.appendChild (list, nullptr);

            juce::ValueTree mode ("Mode");
            mode.setProperty ("name", p.part, nullptr);
            juce::ValueTree ref ("PresetRef");
            ref.setProperty ("fileName", juce::String (p.part) + "_" + uuid + ".preset", nullptr);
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

    /** One export, from the request to the completion call. */
    void exportOnce (const juce::String& type, const juce::File& file)
    {
        std::atomic<bool> done { false };
        SongExport exporter (std::make_unique<FixedChooser> (file));
        exporter.init ({}, runtime);
        exporter.exportSong (type, song, passes, [&done] (juce::File) { done = true; });
        MessageLoopWait::until ([&] { return done.load() && ! exporter.isThreadRunning(); }, 600000);
    }

    TemporaryHome home;
    juce::ValueTree runtime { "Lumo" };
    juce::ValueTree song { "SongEntry" };
};

void runExport (benchmark::State& state, const char* type, const char* fileName)
{
    Fixture fixture;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fileName);
    // The work runs on the export thread: real time is the measure.
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        fixture.exportOnce (type, file);
        seconds += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    }
    file.deleteFile();
    state.counters["realtime"] = (double) state.iterations() * 60.0 / seconds;
}

void BM_SongExportWav (benchmark::State& state) { runExport (state, "audio", "lumo2_bench_export.wav"); }
void BM_SongExportVideo (benchmark::State& state) { runExport (state, "video", "lumo2_bench_export.mp4"); }
} // namespace

BENCHMARK (BM_SongExportWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_SongExportVideo)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
