// The library changing under the app: 5,000 presets (1,250 a part) and 1,000
// songs as files in the user's folders, kept by a preset and a song manager
// with their folder monitors on a pool of two low-priority threads, as the
// device keeps them, with the real location indexes and the PRESETS page
// open in a window on the display, showing the drums.
// - oneFileAddedThenRemoved: one drum preset file appears in its folder (moved
//   in whole), then goes again; with the page open (page:1), and without a
//   page (page:0: the managers' share alone, the tile counted as the preset
//   in the library). For each: the time from the monitor's pass (its
//   listeners told of the new set of files) until the page shows the tile
//   (or no longer shows it) and has painted, at most 0.3 s; the message
//   thread's CPU time from the pass until then, at most 30 ms; the longest a
//   marker posted every 2 ms from another thread waited for the message loop
//   after the pass, at most one 60 Hz frame. The new preset sorts last, some
//   250 rows below the view: the page counts it, but no tile is bound to it.
// - oneVisibleFileAddedThenRemoved: the same change where the user sees it:
//   the drums grid scrolled to its end, one preset short of a full last row,
//   so that the new preset's tile comes into the view. Timed until its tile
//   is bound to it, in the view, and painted (for the remove: until no tile
//   shows it and the page has painted), with the same three figures.
// - startWithWholeLibrary: the managers made over the files as the device
//   makes them at start (the index an earlier start wrote is there, the
//   libraries are empty), the page open: the time from the monitors' first
//   pass until both libraries hold every file and the page has painted them,
//   at most 0.5 s, and the longest a marker waited meanwhile.

#include "OnScreenView.h"

#include "content/library/PresetManager.h"
#include "content/library/SongManager.h"
#include "foundation/FileNames.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/Pathfinder.h"
#include "support/DeviceContentTrees.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"
#include "ui/library/PresetLibraryView.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
constexpr int presetsPerPart = 1250;
constexpr int songCount = 1000;
constexpr double frameMs = 1000.0 / 60.0;
constexpr int poolThreads = 2;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Measures how long the message loop keeps messages waiting: while armed,
    it posts a marker from its own thread every 2 ms (the next only once the
    last has run) and keeps the longest a marker waited. Costs the message
    thread a marker every 2 ms, and nothing while disarmed. */
class StallWatch : private juce::Thread
{
public:
    StallWatch() : juce::Thread ("StallWatch") { startThread(); }
    ~StallWatch() override
    {
        stopThread (1000);
        // A marker still queued must not outlive the watch.
        while (outstanding)
            MessageLoopWait::turn();
    }

    void arm()
    {
        longest = 0.0;
        armed = true;
        notify();
    }
    /** Disarms and gives the longest wait since arm(). */
    double disarm()
    {
        armed = false;
        return longest;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (! armed)
            {
                wait (-1);
                continue;
            }
            if (! outstanding.exchange (true))
            {
                const auto postedAt = nowMs();
                juce::MessageManager::callAsync (
                    [this, postedAt]
                    {
                        longest = juce::jmax (longest.load(), nowMs() - postedAt);
                        outstanding = false;
                    });
            }
            wait (2);
        }
    }

    std::atomic<bool> armed { false }, outstanding { false };
    std::atomic<double> longest { 0.0 };
};

/** Told first of a monitor's pass: listeners are called from the last one
    added, so it sees the pass before the manager has done anything. */
struct PassWatch : DirectoryContentMonitor::Listener
{
    double passAt = -1.0, cpuAtPass = 0.0;
    StallWatch* stalls = nullptr;
    void scanForAndRemoveNonexistentFiles() override
    {
        if (passAt >= 0.0)
            return;
        passAt = nowMs();
        cpuAtPass = threadCpuMs();
        if (stalls != nullptr)
            stalls->arm();
    }
    void addFiles (const DirectoryContentMonitor::FileSet&) override {}
};

/** Runs the message loop, waiting while nothing is ready, until the
    condition holds; false after a minute. */
bool runUntil (const std::function<bool()>& done)
{
    const auto deadline = nowMs() + 60000.0;
    while (! done())
    {
        if (nowMs() > deadline)
            return false;
        MessageLoopWait::turn();
    }
    return true;
}

/** The files of the library in a temporary home, with the device's trees
    the app keeps across starts. */
struct LibraryOnDisk
{
    explicit LibraryOnDisk (int drumPresets = presetsPerPart)
    {
        MediaLocations presetIndex (MediaLocations::PresetLocationsId), songIndex (MediaLocations::SongLocationsId);
        presetIndex.wrapOrCreate (persistent);
        songIndex.wrapOrCreate (persistent);
        LumoAppProperties app;
        app.wrapOrCreate (persistent);
        app.setCommType (SerialCommType);

        const char* const moods[] = { "airy", "bold", "crisp", "muted", "lush", "thin" };
        juce::Random random (presetsPerPart);
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
            for (int i = 0; i < (part == LumoMode::Drums ? drumPresets : presetsPerPart); ++i)
                savePreset ((LumoMode::ModeId) part, juce::String (moods[random.nextInt (6)]) + " " + juce::String (i),
                            { moods[random.nextInt (6)] });
        const auto songFolder = user.getSongPath (true);
        for (int i = 0; i < songCount; ++i)
        {
            SongEntry song;
            const juce::Uuid uuid;
            song.setValue ("Tune " + juce::String (i), MediaEntry::nameId, true);
            song.setValue (uuid.toString(), MediaEntry::uuidId, true);
            song.saveToDisk (songFolder.getChildFile (
                makeFileNameWithUUID ("Tune " + juce::String (i), SongEntry::fileExtension, 255, uuid)));
        }
    }

    /** A preset file in its part's folder, written elsewhere and moved in
        whole, as a copy arrives: a scan never sees it half written. */
    juce::File savePreset (LumoMode::ModeId part, const juce::String& name, const juce::StringArray& tags)
    {
        PresetEntry preset (part);
        const juce::Uuid uuid;
        preset.setValue (name, MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        preset.setTagList (tags);
        const auto fileName = makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid);
        const auto staged = home.getFolder().getChildFile ("staging").getChildFile (fileName);
        const auto target = user.getPresetPath (part, true).getChildFile (fileName);
        if (! preset.saveToDisk (staged).wasOk() || ! staged.moveFileTo (target))
            return {};
        return target;
    }

    TemporaryHome home;
    const Pathfinder user { Pathfinder::userDocuments, "Common" };
    juce::ValueTree persistent { "PavonaType" };
};

/** The app's side of one start over the files: the device's runtime trees,
    its managers watching the folders and the PRESETS page on screen. */
struct RunningLibrary
{
    RunningLibrary (LibraryOnDisk& disk, OnScreenView& window, bool pageOpen, int drumPresets = presetsPerPart)
        : screen (window), drums (drumPresets)
    {
        device.comm.setHardwareSerialNumber ("SIM0000001", true);
        device.state.setValue ((int) LumoMode::Drums, LumoDeviceProperties::ActiveModePropertyId, false);
        if (pageOpen)
        {
            view = std::make_unique<PresetLibraryView> (juce::ValueTree ("BrenvikViewProperties"), disk.persistent,
                                                        device.runtime);
            screen.show (*view);
            screen.settle();
        }

        // As the device instance sets its content up: songs first, the
        // shared folders before the user's.
        songs = std::make_unique<SongManager> (pool, disk.persistent, device.runtime);
        presets = std::make_unique<PresetManager> (pool, disk.persistent, device.runtime);
        songs->monitor->addListener (&songPass);
        presets->monitor->addListener (&presetPass);
        const Pathfinder common (Pathfinder::commonDocuments, "Common");
        songs->addLocation (common.getSongPath (false));
        presets->addLocation (common.getTopLevelPresetPath (false));
        songs->addLocation (disk.user.getSongPath (true));
        presets->addLocation (disk.user.getTopLevelPresetPath (true));
    }

    ~RunningLibrary()
    {
        presets->monitor->removeListener (&presetPass);
        songs->monitor->removeListener (&songPass);
        presets.reset();
        songs.reset();
        screen.clear();
    }

    int presetsIn (LumoMode::ModeId part) const { return presets->library.getPresetList (part).getNumChildren(); }
    /** The drum tiles the page shows; without a page, the drum presets. */
    int shownTiles() const
    {
        return view != nullptr ? view->getActiveContent()->tileList.getNumShownEntries() : presetsIn (LumoMode::Drums);
    }

    bool whole() const
    {
        for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
            if (presetsIn ((LumoMode::ModeId) part) != (part == LumoMode::Drums ? drums : presetsPerPart))
                return false;
        return songs->library.valueTree.getNumChildren() == songCount && shownTiles() == drums;
    }

    /** Whether a tile in the open grid's view shows the preset of that name. */
    bool tileInViewShows (const juce::String& name) const
    {
        const auto& page = *view->getActiveContent();
        for (int i = 0; i < page.tileList.getNumShownEntries(); ++i)
            if (auto* tile = page.tileList.getTileForShownEntry (i))
                if (tile->isVisible() && tile->getLibraryEntryVT()[MediaEntry::nameId].toString() == name &&
                    page.viewport.getViewArea().intersects (tile->getBounds()))
                    return true;
        return false;
    }

    /** Runs the message loop until the condition holds and the window has
        painted; false after a minute. */
    bool settleWhen (const std::function<bool()>& done) { return runUntil (done) && screen.settle(); }

    OnScreenView& screen;
    DeviceContentTrees::Device device { true };
    std::unique_ptr<PresetLibraryView> view;
    juce::ThreadPool pool { poolThreads, 0, juce::Thread::Priority::low };
    std::unique_ptr<SongManager> songs;
    std::unique_ptr<PresetManager> presets;
    PassWatch songPass, presetPass;
    const int drums;
};

/** One change on disk timed until the page shows it. */
struct ChangeFigures
{
    double shownMs = 0.0, cpuMs = 0.0, stallMs = 0.0;
    bool ok = true;

    /** Makes the change and runs the message loop from the monitor's pass
        until the page shows it (shown) and has painted. */
    void measure (RunningLibrary& app, StallWatch& stalls, const std::function<void()>& change,
                  const std::function<bool()>& shown)
    {
        app.presetPass.passAt = -1.0;
        app.presetPass.stalls = &stalls;
        change();
        ok = ok && runUntil ([&] { return app.presetPass.passAt >= 0.0; }) && app.settleWhen (shown);
        const auto shownAt = nowMs();
        const auto cpu = threadCpuMs() - app.presetPass.cpuAtPass;
        const auto stall = stalls.disarm();
        app.presetPass.stalls = nullptr;
        if (! ok)
            return;
        shownMs += shownAt - app.presetPass.passAt;
        cpuMs += cpu;
        stallMs = juce::jmax (stallMs, stall);
    }

    void report (benchmark::State& state, const std::string& what) const
    {
        const auto runs = (double) state.iterations();
        state.counters["ms_" + what + "_shown_after_pass"] = shownMs / runs;
        state.counters[what + "_shown_ratio_to_300ms"] = shownMs / runs / 300.0;
        state.counters["ms_" + what + "_message_thread_cpu"] = cpuMs / runs;
        state.counters[what + "_cpu_ratio_to_30ms"] = cpuMs / runs / 30.0;
        state.counters["ms_" + what + "_longest_stall"] = stallMs;
        state.counters[what + "_stall_ratio_to_60Hz_frame"] = stallMs / frameMs;
    }
};

void oneFileAddedThenRemoved (benchmark::State& state)
{
    LibraryOnDisk disk;
    OnScreenView screen (975, 665);
    RunningLibrary app (disk, screen, state.range (0) == 1);
    if (! app.settleWhen ([&] { return app.whole(); }))
    {
        state.SkipWithError ("the library did not load");
        return;
    }
    StallWatch stalls;
    ChangeFigures added, removed;
    int step = 0;
    for (auto _ : state)
    {
        juce::File file;
        added.measure (
            app, stalls,
            [&] { file = disk.savePreset (LumoMode::Drums, "zz new " + juce::String (step++), { "fresh" }); },
            [&] { return app.shownTiles() == presetsPerPart + 1; });
        removed.measure (
            app, stalls, [&] { file.deleteFile(); }, [&] { return app.shownTiles() == presetsPerPart; });
        if (! added.ok || ! removed.ok)
        {
            state.SkipWithError ("the page did not follow the change");
            break;
        }
    }
    added.report (state, "add");
    removed.report (state, "remove");
}

void oneVisibleFileAddedThenRemoved (benchmark::State& state)
{
    constexpr int drums = presetsPerPart - 1;
    LibraryOnDisk disk (drums);
    OnScreenView screen (975, 665);
    RunningLibrary app (disk, screen, true, drums);
    if (! app.settleWhen ([&] { return app.whole(); }))
    {
        state.SkipWithError ("the library did not load");
        return;
    }
    auto& page = *app.view->getActiveContent();
    page.viewport.setViewPosition (0, page.tileList.getHeight());
    screen.settle();
    StallWatch stalls;
    ChangeFigures added, removed;
    int step = 0;
    for (auto _ : state)
    {
        juce::File file;
        const auto name = "zz new " + juce::String (step++);
        added.measure (
            app, stalls, [&] { file = disk.savePreset (LumoMode::Drums, name, { "fresh" }); },
            [&] { return app.shownTiles() == drums + 1 && app.tileInViewShows (name); });
        removed.measure (
            app, stalls, [&] { file.deleteFile(); },
            [&] { return app.shownTiles() == drums && ! app.tileInViewShows (name); });
        if (! added.ok || ! removed.ok)
        {
            state.SkipWithError ("the page did not show the change in its view");
            break;
        }
    }
    added.report (state, "add");
    removed.report (state, "remove");
}

void startWithWholeLibrary (benchmark::State& state)
{
    LibraryOnDisk disk;
    OnScreenView screen (975, 665);
    // A first start writes the index that later starts find.
    {
        RunningLibrary first (disk, screen, true);
        if (! first.settleWhen ([&] { return first.whole(); }))
        {
            state.SkipWithError ("the library did not load");
            return;
        }
    }
    StallWatch stalls;
    double wholeMs = 0.0, stallMs = 0.0;
    for (auto _ : state)
    {
        RunningLibrary app (disk, screen, state.range (0) == 1);
        // Whichever monitor passes first starts the clock.
        app.songPass.stalls = app.presetPass.stalls = &stalls;
        const auto firstPass = [&]
        {
            const auto song = app.songPass.passAt, preset = app.presetPass.passAt;
            return song < 0.0 ? preset : preset < 0.0 ? song : juce::jmin (song, preset);
        };
        const bool whole =
            runUntil ([&] { return firstPass() >= 0.0; }) && app.settleWhen ([&] { return app.whole(); });
        const auto wholeAt = nowMs();
        stallMs = juce::jmax (stallMs, stalls.disarm());
        app.songPass.stalls = app.presetPass.stalls = nullptr;
        if (! whole)
        {
            state.SkipWithError ("the library did not load");
            break;
        }
        wholeMs += wholeAt - firstPass();
    }
    const auto runs = (double) state.iterations();
    state.counters["ms_whole_after_first_pass"] = wholeMs / runs;
    state.counters["whole_ratio_to_500ms"] = wholeMs / runs / 500.0;
    state.counters["ms_longest_stall"] = stallMs;
    state.counters["stall_ratio_to_60Hz_frame"] = stallMs / frameMs;
}
} // namespace

BENCHMARK (oneFileAddedThenRemoved)
    ->ArgName ("page")
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5)
    ->UseRealTime();
BENCHMARK (oneVisibleFileAddedThenRemoved)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (startWithWholeLibrary)
    ->ArgName ("page")
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
