// The app over a large library: 5,000 presets and 1,000 songs.
// - appStartToPresetsPage: the built app started in a home holding the
//   library as files, connected to the simulated instrument, taken to its
//   PRESETS page (the splash clicked away, the tab clicked) with every
//   preset in the part the page opens on. Two figures from the start of the
//   process: its first screen (the home slider shown), at most 1 s, and the
//   whole library (the PRESETS page shown and the app's log saying the scan
//   of all 5,000 presets is in the library), at most 5 s. Warm: the index an
//   earlier run wrote is there; cold: nothing but the library's files.
// - presetPageSwitch, presetSearchKeystroke, songsListOpens,
//   songSearchKeystroke, presetsScreenOpens: over the library's trees as the
//   app holds them once loaded (every preset recorded in the location index
//   with its file, a third also on the instrument; the screens' own tiles),
//   the PRESETS screen following a part change, one keystroke in its search
//   box, the SONGS screen opening and one keystroke in its search box, and
//   the PRESETS screen opening, each in a window on the display, timed until
//   the posted work has run and the window has painted what changed. Each is
//   reported as a ratio to one 60 Hz frame (16.7 ms); at most 1 keeps it
//   within a frame.
// - presetsArriveIntoOpenPage: 5,000 preset files scanned into the library
//   while the PRESETS page showing their part is open in a window: the
//   longest the message thread did not come round (the gap between two
//   markers posted one after the other), at most one 60 Hz frame, and the
//   whole load until the page has painted, at most twice the same scan
//   without a page open.

#include "ConnectedAppHome.h"
#include "LargeLibraryFixture.h"
#include "OnScreenView.h"

#include "content/library/PresetManager.h"
#include "foundation/Pathfinder.h"
#include "support/TemporaryHome.h"
#include "support/X11TestDisplay.h"
#include "ui/home/SliderView.h"
#include "ui/library/SongLibraryView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;
constexpr int presets = LargeLibraryFixture::presets;
constexpr int width = 975, height = 665;

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void report (benchmark::State& state, double totalMs, const std::string& name)
{
    const double perRun = totalMs / (double) state.iterations();
    state.counters["ms_per_" + name] = perRun;
    state.counters["ratio_to_60Hz_frame"] = perRun / frameMs;
}

/** One start of the app: the times from the process start to its first
    screen and to the whole library on the PRESETS page; negative when it
    did not get there within a minute. */
struct StartTimes
{
    double firstScreen = -1.0, wholeLibrary = -1.0;
};

/** Whether the log says a scan brought every preset into the library (the
    library's presets and the factory's few). */
bool scannedAllPresets (const juce::String& text)
{
    const auto ending = " " + PresetEntry::fileExtension + " files";
    for (int at = text.indexOf ("scanned "); at >= 0; at = text.indexOf (at + 1, "scanned "))
    {
        const auto line = text.substring (at, text.indexOf (at, "\n")).trimEnd();
        if (line.endsWith (ending) && line.fromFirstOccurrenceOf ("scanned ", false, false).getIntValue() >= presets)
            return true;
    }
    return false;
}

StartTimes startToPresetsPage (const ConnectedAppHome& home)
{
    StartTimes times;
    home.forgetLog();
    juce::ChildProcess app;
    const auto start = Clock::now();
    if (! app.start (juce::StringArray { LUMO2_APP_PATH }, 0))
        return times;
    unsigned long window = 0;
    juce::Rectangle<int> area;
    bool splashClicked = false, tabClicked = false;
    while (times.wholeLibrary < 0.0 && msSince (start) < 60000.0)
    {
        const auto text = home.readLog();
        if (times.firstScreen < 0.0 && text.contains ("shown Slider"))
            times.firstScreen = msSince (start);
        if (times.firstScreen >= 0.0 && window == 0)
        {
            window = X11TestDisplay::findWindow ("Lumo 2");
            if (window != 0 && ! X11TestDisplay::getWindowArea (window, area))
                window = 0;
        }
        if (window != 0 && ! splashClicked)
            splashClicked = X11TestDisplay::clickAt (window, 4, area.getHeight() / 2);
        if (splashClicked && ! tabClicked && text.contains ("splash screen removed"))
        {
            const auto tab = SliderView::tabBarBoundsFor (area.getWidth(), area.getHeight(), 1);
            tabClicked = X11TestDisplay::clickAt (window, tab.getX() + 50, tab.getCentreY());
        }
        if (tabClicked && text.contains ("shown page PRESETS") && scannedAllPresets (text))
            times.wholeLibrary = msSince (start);
        juce::Thread::sleep (2);
    }
    // A clean quit, so that the index is written for the next start.
    if (window != 0)
        X11TestDisplay::requestClose (window);
    if (! app.waitForProcessToFinish (30000))
        app.kill();
    return times;
}

/** Everything the app wrote in the home, which a cold start goes without. */
void forgetWhatTheAppWrote (const juce::File& home, const juce::Array<juce::File>& keep)
{
    for (const auto& file : home.findChildFiles (juce::File::findFiles, true))
        if (! keep.contains (file) && ! file.getFileName().startsWith ("ttyACM"))
            file.deleteFile();
}

void appStartToPresetsPage (benchmark::State& state)
{
    const bool warm = state.range (0) == 1;
    const ConnectedAppHome home;
    // The page opens on drums until the instrument names another part.
    LargeLibraryFixture::writeLibraryFiles (LumoMode::Drums);
    const auto libraryFiles = home.getFolder().findChildFiles (juce::File::findFiles, true);

    if (warm && startToPresetsPage (home).wholeLibrary < 0.0)
        state.SkipWithError ("the first start did not reach the whole library");
    double firstTotal = 0.0, wholeTotal = 0.0;
    for (auto _ : state)
    {
        if (! warm)
            forgetWhatTheAppWrote (home.getFolder(), libraryFiles);
        const auto times = startToPresetsPage (home);
        if (times.wholeLibrary < 0.0)
        {
            state.SkipWithError ("no PRESETS page with the whole library within a minute");
            break;
        }
        firstTotal += times.firstScreen;
        wholeTotal += times.wholeLibrary;
    }
    const auto runs = (double) state.iterations();
    state.counters["ms_to_first_screen"] = firstTotal / runs;
    state.counters["first_screen_ratio_to_1s"] = firstTotal / runs / 1000.0;
    state.counters["ms_to_whole_library"] = wholeTotal / runs;
    state.counters["whole_library_ratio_to_5s"] = wholeTotal / runs / 5000.0;
}

/** The library's trees as the app holds them once it has loaded the files,
    and a window to show its screens in. */
struct LibraryTrees
{
    std::unique_ptr<PresetLibraryView> makePresetScreen()
    {
        return std::make_unique<PresetLibraryView> (juce::ValueTree ("BrenvikViewProperties"), library.trees.persistent,
                                                    library.trees.device.runtime);
    }

    std::unique_ptr<PresetLibraryView> presetScreen()
    {
        auto view = makePresetScreen();
        screen.show (*view);
        screen.settle();
        return view;
    }

    std::unique_ptr<SongLibraryView> songScreen()
    {
        return std::make_unique<SongLibraryView> (BrenvikViewProperties (SongLibraryView::BrenvikViewName).valueTree,
                                                  library.trees.persistent, library.trees.device.runtime);
    }

    /** Times the step until its work is done and on screen. */
    template <typename Step>
    bool timed (double& totalMs, Step&& step)
    {
        const auto start = Clock::now();
        step();
        const bool settled = screen.settle();
        totalMs += msSince (start);
        return settled;
    }

    LargeLibraryFixture::Trees library;
    UiProperties& ui = library.ui;
    OnScreenView screen { width, height };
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
        const bool settled = library.timed (totalMs, [&] { library.library.setActivePart (part); });
        if (! settled || view->getActiveMode() != part)
            state.SkipWithError ("the page did not follow");
    }
    report (state, totalMs, "switch");
}

/** A word typed and deleted again, a keystroke at a time. */
void typeInto (benchmark::State& state, LibraryTrees& library, const juce::StringArray& typed,
               const std::function<int()>& shown)
{
    int step = 0;
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto& text = typed[step++ % typed.size()];
        if (! library.timed (totalMs, [&] { library.ui.setValue (text, UiProperties::SearchTextPropertyId, true); }))
            state.SkipWithError ("the screen did not settle");
        benchmark::DoNotOptimize (shown());
    }
    report (state, totalMs, "keystroke");
}

void presetSearchKeystroke (benchmark::State& state)
{
    LibraryTrees library;
    auto view = library.presetScreen();
    typeInto (state, library,
              { "d", "du", "dus", "dust", "dusty", "dusty,", "dusty, w", "dusty, wa", "dusty, war", "dusty, warm",
                "dusty", "dus", "d", "" },
              [&] { return view->getActiveContent()->tileList.getNumShownEntries(); });
}

/** A screen made and shown in the window, again and again; shows says
    whether it shows what it should. */
template <typename Make, typename Shows>
void openScreen (benchmark::State& state, LibraryTrees& library, Make&& make, Shows&& shows)
{
    double totalMs = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<juce::Component> view;
        if (! library.timed (totalMs,
                             [&]
                             {
                                 view = make();
                                 library.screen.show (*view);
                             }))
            state.SkipWithError ("the screen did not settle");
        if (! shows (*view))
            state.SkipWithError ("the screen does not show the library");
        library.screen.clear();
    }
    report (state, totalMs, "open");
}

void songsListOpens (benchmark::State& state)
{
    LibraryTrees library;
    openScreen (
        state, library, [&] { return library.songScreen(); },
        [] (juce::Component& view)
        {
            return static_cast<SongLibraryView&> (view).libraryTileList.getNumShownEntries() ==
                   LargeLibraryFixture::songs + 1;
        });
}

void songSearchKeystroke (benchmark::State& state)
{
    LibraryTrees library;
    auto view = library.songScreen();
    library.screen.show (*view);
    library.screen.settle();
    typeInto (state, library, { "s", "so", "son", "song", "song 1", "song 12", "song 1", "song", "s", "" },
              [&] { return view->libraryTileList.getNumShownEntries(); });
}

void presetsScreenOpens (benchmark::State& state)
{
    LibraryTrees library;
    openScreen (
        state, library, [&] { return library.makePresetScreen(); },
        [] (juce::Component& view)
        {
            auto* page = static_cast<PresetLibraryView&> (view).getActiveContent();
            return page != nullptr && page->tileList.getNumShownEntries() == presets / 4;
        });
}

int librarySize (const PresetLibrary& library)
{
    int n = 0;
    for (const auto& list : library.valueTree)
        n += list.getNumChildren();
    return n;
}

/** One scan of the files into fresh library trees, with the PRESETS page of
    their part open in a window or without a page; the message loop comes
    round between markers posted one after the other. */
struct Load
{
    double wholeMs = -1.0, longestStallMs = 0.0;
};

Load loadLibrary (const juce::File& root, juce::ThreadPool& pool, OnScreenView* screen)
{
    PresetTestSupport::PresetTrees trees;
    trees.device.state.setValue ((int) LumoMode::Drums, LumoDeviceProperties::ActiveModePropertyId, false);
    std::unique_ptr<PresetLibraryView> view;
    if (screen != nullptr)
    {
        view = std::make_unique<PresetLibraryView> (juce::ValueTree ("BrenvikViewProperties"), trees.persistent,
                                                    trees.device.runtime);
        screen->show (*view);
        screen->settle();
    }
    PresetManager manager (pool, trees.persistent, trees.device.runtime);

    Load load;
    const auto start = Clock::now();
    DirectoryContentMonitor::FileSearchJob listing (root, PresetEntry::fileExtension);
    DirectoryContentMonitor::FileSet found;
    listing.getAllUsableFiles (root, found);
    manager.scanForAndRemoveNonexistentFiles();
    manager.addFiles (found);
    auto last = juce::Time::getMillisecondCounterHiRes();
    while (librarySize (manager.library) < presets && msSince (start) < 120000.0)
    {
        const auto ranAt = OnScreenView::runQueuedMessages();
        if (ranAt < 0.0)
            return {};
        load.longestStallMs = juce::jmax (load.longestStallMs, ranAt - last);
        last = ranAt;
    }
    if (librarySize (manager.library) != presets || (screen != nullptr && ! screen->settle()))
        return {};
    load.wholeMs = msSince (start);
    if (view != nullptr && view->getActiveContent()->tileList.getNumShownEntries() != presets)
        return {};
    if (screen != nullptr)
        screen->clear();
    return load;
}

void presetsArriveIntoOpenPage (benchmark::State& state)
{
    TemporaryHome home;
    const Pathfinder library (Pathfinder::userDocuments, "Common");
    LargeLibraryFixture::writePresetFiles (library, LumoMode::Drums);
    const auto root = library.getPresetPath (LumoMode::Drums, false).getParentDirectory();
    juce::ThreadPool pool (2);
    OnScreenView screen (width, height);
    double scanMs = 0.0, loadMs = 0.0, stallMs = 0.0;
    for (auto _ : state)
    {
        const auto alone = loadLibrary (root, pool, nullptr);
        const auto open = loadLibrary (root, pool, &screen);
        if (alone.wholeMs < 0.0 || open.wholeMs < 0.0)
        {
            state.SkipWithError ("the page did not receive every preset");
            break;
        }
        scanMs += alone.wholeMs;
        loadMs += open.wholeMs;
        stallMs = juce::jmax (stallMs, open.longestStallMs);
        state.SetIterationTime (open.wholeMs / 1000.0);
    }
    const auto runs = (double) state.iterations();
    state.counters["ms_scan_without_page"] = scanMs / runs;
    state.counters["ms_load_into_open_page"] = loadMs / runs;
    state.counters["load_ratio_to_scan"] = loadMs / scanMs;
    state.counters["ms_longest_stall"] = stallMs;
    state.counters["stall_ratio_to_60Hz_frame"] = stallMs / frameMs;
}
} // namespace

BENCHMARK (appStartToPresetsPage)
    ->ArgName ("warm")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
BENCHMARK (presetPageSwitch)->Unit (benchmark::kMillisecond)->Iterations (40)->UseRealTime();
BENCHMARK (presetSearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (56)->UseRealTime();
BENCHMARK (songsListOpens)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
BENCHMARK (songSearchKeystroke)->Unit (benchmark::kMillisecond)->Iterations (40)->UseRealTime();
BENCHMARK (presetsScreenOpens)->Unit (benchmark::kMillisecond)->Iterations (20)->UseRealTime();
BENCHMARK (presetsArriveIntoOpenPage)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
