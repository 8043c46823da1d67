// The songs screen over a library of 5,000 songs: opening it (the view, its
// rows in and near the viewport, the pills) and one keystroke in its search
// box (the search text written as the box writes it, every song's tags
// tested, the rows rebuilt), each in a window on the display and timed until
// the posted work has run and the window has painted what changed. Reported as ratios to one 60 Hz frame (16.7 ms).

#include "OnScreenView.h"

#include "support/DeviceContentTrees.h"
#include "ui/library/SongLibraryView.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;
constexpr int songs = 5000;

struct SongLibraryTrees
{
    SongLibraryTrees()
    {
        ui.wrapOrCreate (device.runtime);
        static const char* const words[] = { "funk", "slow", "live", "demo", "jam", "loop", "sketch", "idea" };
        juce::Random random (songs);
        for (int i = 0; i < songs; ++i)
        {
            SongEntry song;
            song.setValue ("Song " + juce::String (i), MediaEntry::nameId, false);
            song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
            song.setValue (random.nextBool(), MediaEntry::readOnlyId, false);
            song.setTagList (
                { juce::String ("#") + words[random.nextInt (8)], juce::String ("#") + words[random.nextInt (8)] });
            device.songs.valueTree.appendChild (song.valueTree, nullptr);
        }
    }

    DeviceContentTrees::Device device { true };
    juce::ValueTree persistent { "PavonaType" };
    UiProperties ui;
};

void report (benchmark::State& state, double totalMs, const char* name)
{
    const double perRun = totalMs / (double) state.iterations();
    state.counters[std::string ("ms_per_") + name] = perRun;
    state.counters["ratio_to_60Hz_frame"] = perRun / frameMs;
}

void songsScreenOpens (benchmark::State& state)
{
    SongLibraryTrees trees;
    OnScreenView screen (975, 665);
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        SongLibraryView view (BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree, trees.persistent,
                              trees.device.runtime);
        screen.show (view);
        if (! screen.settle())
            state.SkipWithError ("the screen did not settle");
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (view.libraryTileList.getNumShownEntries());
        screen.clear();
    }
    report (state, totalMs, "open");
}

void songsSearchKeystroke (benchmark::State& state)
{
    SongLibraryTrees trees;
    SongLibraryView view (BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree, trees.persistent,
                          trees.device.runtime);
    OnScreenView screen (975, 665);
    screen.show (view);
    screen.settle();
    const juce::StringArray typed { "f", "fu", "fun", "funk", "funk,", "funk, s", "funk, sl", "funk, slo", "fun", "" };
    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        trees.ui.setValue (typed[step++ % typed.size()], UiProperties::SearchTextPropertyId, true);
        if (! screen.settle())
            state.SkipWithError ("the screen did not settle");
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (view.libraryTileList.getNumShownEntries());
    }
    report (state, totalMs, "keystroke");
}
} // namespace

BENCHMARK (songsScreenOpens)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
BENCHMARK (songsSearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (50)->UseRealTime();
