// The app over a large library: 5,000 presets (1,250 in each part) and 1,000
// songs.
// - appStartToHome: the built app started in a home holding the library as
//   files, connected to the simulated instrument; the time from the start of
//   the process to its home screen ("navigating to Slider" in its log, the
//   slider with its three pages built). Target: at most 1 s.
// - presetPageSwitch, presetSearchKeystroke, songsListOpens: the PRESETS
//   screen following a part change, one keystroke in its search box, and
//   the SONGS screen opening, over the library's trees. Each is reported as
//   a ratio to one 60 Hz frame (16.7 ms); at most 1 keeps it within a frame.

#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"
#include "foundation/TemporaryHome.h"
#include "support/InstrumentAnswers.h"
#include "support/SimulatedSerialInstrument.h"
#include "ui/library/PresetTestSupport.h"
#include "ui/library/SongLibraryView.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;
constexpr int presets = 5000;
constexpr int songs = 1000;
const char* const words[] = { "warm", "dark", "punchy", "soft", "bright", "dusty", "wide", "deep" };

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void report (benchmark::State& state, double totalMs, const std::string& name, double targetMs = frameMs)
{
    const double perRun = totalMs / (double) state.iterations();
    state.counters["ms_per_" + name] = perRun;
    state.counters[targetMs == frameMs ? "ratio_to_60Hz_frame" : "ratio_to_target"] = perRun / targetMs;
}

/** Writes the library as files where the app looks for them. */
void writeLibraryFiles()
{
    const Pathfinder library (Pathfinder::userDocuments, "Common");
    juce::Random random (presets);
    for (int i = 0; i < presets; ++i)
    {
        const auto part = (LumoMode::ModeId) (i % 4);
        PresetEntry preset (part);
        const juce::Uuid uuid;
        const auto name = juce::String (words[random.nextInt (8)]) + " " + juce::String (i);
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        preset.setTagList ({ words[random.nextInt (8)], words[random.nextInt (8)] });
        preset.saveToDisk (library.getPresetPath (part, true).getChildFile (
            makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid)));
    }
    const auto songFolder = library.getSongPath (true);
    for (int i = 0; i < songs; ++i)
    {
        SongEntry song;
        const juce::Uuid uuid;
        const auto name = "Song " + juce::String (i);
        song.setValue (name, MediaEntry::nameId, true);
        song.setValue (uuid.toString(), MediaEntry::uuidId, true);
        song.setTagList ({ words[random.nextInt (8)] });
        song.saveToDisk (songFolder.getChildFile (makeFileNameWithUUID (name, SongEntry::fileExtension, 255, uuid)));
    }
}

void appStartToHome (benchmark::State& state)
{
    TemporaryHome home;
    writeLibraryFiles();
    SimulatedSerialInstrument instrument;
    instrument.setRepeatAnswersToResends (true);
    instrument.setSerialNumber ("PV20000001");
    answerPollsAndConnectionRequests (instrument);
    const auto devices = home.getFolder().getChildFile ("devices");
    devices.createDirectory();
    instrument.createLink (devices, "ttyACM0");
    setenv ("LUMO2_SERIAL_DEVICE_FOLDER", devices.getFullPathName().toRawUTF8(), 1);
    const auto log = home.getFolder().getChildFile ("Documents/Nuvrasol/Lumo/LumoDebugLog.txt");

    double totalMs = 0.0, firstViewMs = 0.0;
    for (auto _ : state)
    {
        log.deleteFile();
        juce::ChildProcess app;
        const auto start = Clock::now();
        if (! app.start (juce::StringArray { LUMO2_APP_PATH }, 0))
        {
            state.SkipWithError ("the app did not start");
            break;
        }
        double firstView = -1.0, home = -1.0;
        while (home < 0.0 && msSince (start) < 60000.0)
        {
            const auto text = log.existsAsFile() ? log.loadFileAsString() : juce::String();
            if (firstView < 0.0 && text.contains ("navigating to "))
                firstView = msSince (start);
            if (text.contains ("navigating to Slider"))
                home = msSince (start);
            else
                juce::Thread::sleep (2);
        }
        app.kill();
        app.waitForProcessToFinish (10000);
        if (home < 0.0)
        {
            state.SkipWithError ("no home screen within a minute");
            break;
        }
        totalMs += home;
        firstViewMs += firstView;
    }
    unsetenv ("LUMO2_SERIAL_DEVICE_FOLDER");
    report (state, totalMs, "start_to_home", 1000.0);
    state.counters["ms_to_first_view"] = firstViewMs / (double) state.iterations();
}

/** The library's trees as the app holds them once it has loaded the files. */
struct LibraryTrees
{
    LibraryTrees()
    {
        juce::Random random (presets);
        for (int i = 0; i < presets; ++i)
            trees.addPreset ((LumoMode::ModeId) (i % 4), juce::String (words[random.nextInt (8)]) + " " + juce::String (i),
                             random.nextBool(), { words[random.nextInt (8)], words[random.nextInt (8)] });
        ui.wrapOrCreate (trees.device.runtime);
        for (int i = 0; i < songs; ++i)
        {
            SongEntry song;
            song.setValue ("Song " + juce::String (i), MediaEntry::nameId, false);
            song.setValue (juce::Uuid().toString(), MediaEntry::uuidId, false);
            song.setTagList ({ juce::String ("#") + words[random.nextInt (8)] });
            trees.device.songs.valueTree.appendChild (song.valueTree, nullptr);
        }
        trees.device.state.setValue ((int) LumoMode::Drums, LumoDeviceProperties::ActiveModePropertyId, false);
    }

    std::unique_ptr<PresetLibraryView> presetScreen()
    {
        auto view = std::make_unique<PresetLibraryView> (juce::ValueTree ("BrenvikViewProperties"), trees.persistent,
                                                         trees.device.runtime);
        view->setSize (975, 665);
        MessageLoopWait::runPostedMessages (5000);
        return view;
    }

    PresetTestSupport::PresetTrees trees;
    UiProperties ui;
};

void presetPageSwitch (benchmark::State& state)
{
    LibraryTrees library;
    auto view = library.presetScreen();
    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto part = (LumoMode::ModeId) (++step % 4);
        const auto start = Clock::now();
        library.trees.device.state.setValue ((int) part, LumoDeviceProperties::ActiveModePropertyId, false);
        MessageLoopWait::runPostedMessages (5000);
        totalMs += msSince (start);
        if (view->getActiveMode() != part)
            state.SkipWithError ("the page did not follow");
    }
    report (state, totalMs, "switch");
}

void presetSearchKeystroke (benchmark::State& state)
{
    LibraryTrees library;
    auto view = library.presetScreen();
    const juce::StringArray typed { "d", "du", "dus", "dust", "dusty", "dusty,", "dusty, w", "dusty, wa",
                                    "dusty, war", "dusty, warm", "dusty", "dus", "d", "" };
    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        library.ui.setValue (typed[step++ % typed.size()], UiProperties::SearchTextPropertyId, true);
        MessageLoopWait::runPostedMessages (5000);
        totalMs += msSince (start);
        benchmark::DoNotOptimize (view->getActiveContent());
    }
    report (state, totalMs, "keystroke");
}

void songsListOpens (benchmark::State& state)
{
    LibraryTrees library;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        SongLibraryView view (BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree,
                              library.trees.persistent, library.trees.device.runtime);
        view.setSize (975, 665);
        MessageLoopWait::runPostedMessages (5000);
        totalMs += msSince (start);
        benchmark::DoNotOptimize (view.libraryTileList.getNumShownEntries());
    }
    report (state, totalMs, "open");
}
} // namespace

BENCHMARK (appStartToHome)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (presetPageSwitch)->Unit (benchmark::kMillisecond)->Iterations (40)->UseRealTime();
BENCHMARK (presetSearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (56)->UseRealTime();
BENCHMARK (songsListOpens)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
