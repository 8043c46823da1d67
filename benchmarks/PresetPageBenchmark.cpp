// Switching the preset screen's part page with 5,000 presets on each of the
// two pages switched between: "activeMode" is written as the instrument
// link's posted write would write it, and the screen turns its page, title,
// part buttons and pills, and the window it is shown in on the display paints
// them (timed until the posted work has run and a repaint finds nothing new).
// Reported as a ratio to one 60 Hz frame (16.7 ms):
// at most 1 keeps the switch within a frame.

#include "OnScreenView.h"

#include "support/PresetTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;
constexpr int presetsPerPage = 5000;

void switchPresetPage (benchmark::State& state)
{
    PresetTestSupport::PresetTrees trees;
    juce::Random random (presetsPerPage);
    for (auto part : { LumoMode::Bass, LumoMode::Chords })
        for (int i = 0; i < presetsPerPage; ++i)
            trees.addPreset (part, LumoMode::getShortName (part) + " " + juce::String (i), random.nextBool(),
                             { "#bench" });
    auto& stateRecord = trees.device.state;
    stateRecord.setValue ((int) LumoMode::Bass, LumoDeviceProperties::ActiveModePropertyId, false);

    PresetLibraryView view (juce::ValueTree ("BrenvikViewProperties"), trees.persistent, trees.device.runtime);
    OnScreenView screen (975, 665);
    screen.show (view);
    screen.settle();

    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto part = (step++ % 2 == 0) ? LumoMode::Chords : LumoMode::Bass;
        const auto start = std::chrono::steady_clock::now();
        stateRecord.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, false);
        const bool settled = screen.settle();
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        if (! settled || view.getActiveMode() != part || view.getActiveContent() == nullptr ||
            ! view.getActiveContent()->viewport.isVisible())
            state.SkipWithError ("the page did not follow");
        benchmark::DoNotOptimize (view.titleLabel.getText());
    }
    state.counters["ms_per_switch"] = totalMs / (double) state.iterations();
    state.counters["ratio_to_60Hz_frame"] = totalMs / (double) state.iterations() / frameMs;
}
} // namespace

BENCHMARK (switchPresetPage)->Unit (benchmark::kMillisecond)->Iterations (40)->UseRealTime();
