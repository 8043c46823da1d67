// One keystroke in a library screen of 5,000 entries: the search text is
// written into the "UI" tree as the search box writes it, the screen joins it
// with the pills, the tile list filters every entry, sizes itself and builds
// and places the tiles in and near its viewport, and the window it is shown
// in on the display paints what changed (timed until the posted work has run
// and a repaint finds nothing new). Reported as a ratio to one
// 60 Hz frame (16.7 ms): at most 1 keeps typing smooth. The keystrokes cycle
// through a word being typed and deleted, with a pill on half of the time.

#include "OnScreenView.h"

#include "support/LibraryTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;
constexpr int entries = 5000;

juce::ValueTree makeLibrary (const juce::Identifier& kind)
{
    static const char* const words[] = { "bass", "warm", "dark", "pad", "lead", "pluck", "keys", "drum" };
    juce::ValueTree list ("List");
    juce::Random random (entries);
    for (int i = 0; i < entries; ++i)
    {
        const auto a = words[random.nextInt (8)], b = words[random.nextInt (8)];
        list.appendChild (LibraryTestSupport::makeEntry (kind, juce::String (a) + " " + juce::String (i),
                                                         { a, b, "bench" }, random.nextBool()),
                          nullptr);
    }
    return list;
}

template <typename List>
void keystrokeIn (benchmark::State& state, const juce::Identifier& kind)
{
    juce::ValueTree persistent ("LumoPersisted"), runtime ("PavonaType");
    UiProperties ui;
    ui.wrapOrCreate (runtime);
    LibraryTestSupport::DemoLibraryView<List> view (juce::ValueTree ("BrenvikViewProperties"), persistent, runtime,
                                                    makeLibrary (kind), "Library");
    OnScreenView screen (975, 665);
    screen.show (view);
    screen.settle();

    const juce::StringArray typed { "b",         "ba",         "bas",      "bass", "bass,", "bass, w", "bass, wa",
                                    "bass, war", "bass, warm", "bass, wa", "bass", "ba",    "b",       "" };
    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto& text = typed[step % typed.size()];
        const bool pill = (step / typed.size()) % 2 == 1;
        ++step;
        const auto start = std::chrono::steady_clock::now();
        if (pill != view.madeByYouPill.getToggleState())
        {
            view.madeByYouPill.setToggleState (pill, juce::dontSendNotification);
            view.updateFilters();
        }
        ui.setValue (text, UiProperties::SearchTextPropertyId, true);
        if (! screen.settle())
            state.SkipWithError ("the screen did not settle");
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (view.list.getNumShownEntries());
    }
    state.counters["ms_per_keystroke"] = totalMs / (double) state.iterations();
    state.counters["ratio_to_60Hz_frame"] = totalMs / (double) state.iterations() / frameMs;
}

void presetGridKeystroke (benchmark::State& state)
{
    keystrokeIn<LibraryTestSupport::SwatchGridList> (state, PresetEntry::PresetEntryId);
}

void songRowsKeystroke (benchmark::State& state)
{
    keystrokeIn<LibraryTestSupport::RowList> (state, SongEntry::SongEntryId);
}
} // namespace

BENCHMARK (presetGridKeystroke)->Unit (benchmark::kMillisecond)->Iterations (56)->UseRealTime();
BENCHMARK (songRowsKeystroke)->Unit (benchmark::kMillisecond)->Iterations (56)->UseRealTime();
