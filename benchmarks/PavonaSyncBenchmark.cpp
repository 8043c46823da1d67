// The device instance synchronising the simulated instrument's 1,000
// presets, 200 songs and 500 samples over a pseudo-terminal, in three
// connections:
// - first: a new user's instance, every folder listed;
// - reconnect: the same instance with its connection switched off and on, as
//   a running application sees the instrument again (counters unchanged,
//   nothing listed, the libraries already hold every item, and the factory
//   content the local scan adds);
// - restart: a new instance on the stored state, as the next start of the
//   application (nothing listed; the libraries are rebuilt from the stored
//   locations, which is message-thread work, not the link's).
// For each: the time from the serial number to the end of the
// synchronisation (every item of the instrument in the libraries, nothing of
// it left to run),
// the round trips on the wire in that time, and the time per round trip
// against a single GET's on the same link in the same run; for the
// reconnection and the restart also the part up to the last counter answer,
// the link's share (the rest is the restore of the libraries). And the
// longest gap between two ticks of a message-thread timer meanwhile.

#include "content/library/MediaEntry.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "foundation/TemporaryHome.h"
#include "support/InstrumentAnswers.h"
#include "support/MessageLoopWait.h"
#include "support/ScopedDeviceFolders.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>

// The message loop's own step (JUCE's, not in its headers): dispatches the
// next message, waiting for one when there is none.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int presetsPerPart = 250;
constexpr int songCount = 200;
constexpr int sampleSets = 10;
constexpr int samplesPerSet = 50;
const juce::String serial ("PV20000001");

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

std::string uuidText (int n)
{
    return juce::String::formatted ("%032d", n).toStdString();
}

/** A message-thread timer that keeps the longest gap between its ticks. */
struct TickWatch : juce::Timer
{
    static constexpr int intervalMs = 5;

    void begin()
    {
        last = nowMs();
        longestGapMs = 0;
        startTimer (intervalMs);
    }
    void end() { stopTimer(); }
    void timerCallback() override
    {
        const auto now = nowMs();
        longestGapMs = std::max (longestGapMs, now - last);
        last = now;
    }
    double last = 0, longestGapMs = 0;
};

/** MessageLoopWait::until with the message loop run as the application runs
    it: an idle loop waits for the next message and is woken by it at once
    (the tests' loop sleeps a millisecond when idle, which would add up to a
    millisecond to every hop through the message thread). The condition is
    checked after each message, so the end of a synchronisation is seen when
    its last step has run. A slow timer keeps the wait from outlasting the
    timeout when nothing arrives. */
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    struct Wake : juce::Timer
    {
        void timerCallback() override {}
    } wake;
    wake.startTimer (50);
    const auto deadline = nowMs() + timeoutMs;
    while (! condition())
    {
        if (nowMs() >= deadline)
            return condition();
        juce::dispatchNextMessageOnSystemQueue (false);
    }
    return true;
}

/** Watches the device's runtime records: when the connection record takes
    the instrument's serial number, and when the three counters are answered
    after it. */
struct ConnectionWatch : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
    {
        if (id == CommProperties::HardwareSerialNumberId && tree[id].toString() == serial && atMs == 0)
        {
            atMs = nowMs();
            requestsAt = requestCount();
            ticks.begin();
            return;
        }
        if (atMs == 0 || tree[id].toString().isEmpty())
            return;
        const juce::Identifier* counters[] = { &LumoDeviceProperties::SongDirWriteCounterPropertyId,
                                               &LumoDeviceProperties::PresetDirWriteCounterPropertyId,
                                               &LumoDeviceProperties::SamplePoolDirWriteCounterPropertyId };
        for (size_t i = 0; i < std::size (counters); ++i)
            if (id == *counters[i] && ! answered[i])
            {
                answered[i] = true;
                if (countersAnswered())
                {
                    countersAtMs = nowMs();
                    requestsAtCounters = requestCount();
                }
            }
    }
    bool countersAnswered() const { return answered[0] && answered[1] && answered[2]; }

    std::function<size_t()> requestCount;
    // Connecting is not what is measured: the ticks count from the serial number on.
    TickWatch ticks;
    double atMs = 0, countersAtMs = 0;
    size_t requestsAt = 0, requestsAtCounters = 0;
    bool answered[3] {};
};

struct Instrument
{
    Instrument()
    {
        instrument.setRepeatAnswersToResends (true);
        instrument.setSerialNumber (serial);
        answerPollsAndConnectionRequests (instrument);
        int id = 1;
        const char* parts[] = { "/Presets/Drum", "/Presets/Bass", "/Presets/Chord", "/Presets/Lead" };
        for (const auto* folder : parts)
            for (int i = 0; i < presetsPerPart; ++i)
                files.addFile (folder, "Preset" + std::to_string (i) + "_" + uuidText (id++) + ".nuvrapreset",
                               { (uint8_t) i, 1 });
        for (int i = 0; i < songCount; ++i)
            files.addFile ("/Songs", "Song" + std::to_string (i) + "_" + uuidText (id++) + ".nuvrasong", { (uint8_t) i });
        files.addFolder ("/SamplePools/User");
        for (int s = 0; s < sampleSets; ++s)
        {
            const auto folder = "/SamplePools/User/Set" + std::to_string (s);
            files.addFolder (folder);
            for (int i = 0; i < samplesPerSet; ++i)
                files.addFile (folder, "Sample" + std::to_string (i) + "_" + uuidText (id++) + ".wav", { 0 });
        }
        files.setCounter (SimulatedFileSystem::songCounterParameter, 21);
        files.setCounter (SimulatedFileSystem::presetCounterParameter, 22);
        files.setCounter (SimulatedFileSystem::samplePoolCounterParameter, 23);
    }

    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint bulk { instrument, 1024 };
    SimulatedFileSystem files { instrument, bulk };
};

struct Figures
{
    double ms = 0, countersMs = 0, longestGapMs = 0;
    size_t roundTrips = 0, roundTripsToCounters = 0;
};

// Only the instrument's items count: the libraries also take the factory
// content, which the scan of the local folders adds on its own schedule
// (under load, in the middle of a later connection).
const juce::String& instrumentPrefix()
{
    // Made on first use: the scheme is another file's constant.
    static const auto prefix = MediaLocations::getDevicePrefix (serial);
    return prefix;
}

int instrumentEntries (const juce::ValueTree& list)
{
    int count = 0;
    for (const auto& entry : list)
        count += entry.getProperty (MediaEntry::urlId).toString().startsWith (instrumentPrefix()) ? 1 : 0;
    return count;
}

int entriesOf (const MediaLocations& index)
{
    int count = 0;
    for (const auto& entry : index.valueTree)
        for (const auto& location : entry)
            if (location.getProperty (MediaLocations::urlId).toString().startsWith (instrumentPrefix()))
            {
                ++count;
                break;
            }
    return count;
}

int presetsInLibrary (const PavonaDeviceInstance& device)
{
    int count = 0;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        count += instrumentEntries (device.presetManager->library.getPresetList ((LumoMode::ModeId) part));
    return count;
}

int songsInLibrary (const PavonaDeviceInstance& device)
{
    return instrumentEntries (device.songManager->library.valueTree);
}

/** Whether the local scan has added the factory content: the libraries hold
    more than the instrument's items. */
bool holdsFactoryContent (const PavonaDeviceInstance& device)
{
    int presets = 0;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        presets += device.presetManager->library.getPresetList ((LumoMode::ModeId) part).getNumChildren();
    return presets > presetsInLibrary (device) || device.songManager->library.valueTree.getNumChildren() > songsInLibrary (device);
}

bool holdsEverything (const PavonaDeviceInstance& d)
{
    const auto child = d.directoryCounters.getDeviceChild (serial);
    return presetsInLibrary (d) == 4 * presetsPerPart && songsInLibrary (d) == songCount &&
           entriesOf (d.sampleLocations) == sampleSets * samplesPerSet && (int) child[DirectoryCounters::songDirId] == 21 &&
           (int) child[DirectoryCounters::presetDirId] == 22 && (int) child[DirectoryCounters::samplePoolDirId] == 23;
}

std::unique_ptr<PavonaDeviceInstance> makeDevice (juce::ValueTree persistentRoot)
{
    juce::ValueTree runtimeRoot ("RuntimeRoot");
    auto device = std::make_unique<PavonaDeviceInstance>();
    device->init (persistentRoot, runtimeRoot);
    device->initAppData();
    device->initComms();
    device->initContent();
    return device;
}

/** What the device holds of the instrument's items, and the counters stored. */
std::string holdings (const PavonaDeviceInstance& d)
{
    const auto child = d.directoryCounters.getDeviceChild (serial);
    return "presets " + std::to_string (presetsInLibrary (d)) + ", songs " + std::to_string (songsInLibrary (d)) +
           ", samples " +
           std::to_string (entriesOf (d.sampleLocations)) + ", counters " +
           child[DirectoryCounters::songDirId].toString().toStdString() + "/" +
           child[DirectoryCounters::presetDirId].toString().toStdString() + "/" +
           child[DirectoryCounters::samplePoolDirId].toString().toStdString();
}

/** Starts the device's connection and waits until the synchronisation that
    follows the serial number is over with every item in the libraries; what
    was missing when it did not end in time. */
std::string synchronise (PavonaDeviceInstance& device, Instrument& sim, Figures& figures)
{
    ConnectionWatch watch;
    watch.requestCount = [&sim] { return sim.instrument.getDistinctRequestCount(); };
    device.runtimeDeviceTree.addListener (&watch);

    device.start();
    // The end is the moment the check that finds it begins: counting the
    // libraries' instrument items takes a good part of a millisecond.
    double end = 0;
    const bool done = runUntil (
        [&]
        {
            end = nowMs();
            return watch.countersAnswered() && ! device.isSynchronising() && holdsEverything (device);
        },
        120000);
    watch.ticks.end();
    device.runtimeDeviceTree.removeListener (&watch);
    if (watch.atMs == 0)
        return "no serial number";
    if (! done)
        return watch.countersAnswered() ? (holdsEverything (device) ? "still synchronising" : "holdings differ: " + holdings (device))
                                        : "counters unanswered";

    figures.ms = end - watch.atMs;
    figures.countersMs = watch.countersAtMs - watch.atMs;
    figures.roundTrips = sim.instrument.getDistinctRequestCount() - watch.requestsAt;
    figures.roundTripsToCounters = watch.requestsAtCounters - watch.requestsAt;
    figures.longestGapMs = watch.ticks.longestGapMs;
    return {};
}

/** The median round trip of a single GET on the device's link. The end is
    watched in 20 us steps, as closely as a listing's end is seen; the
    message thread waits meanwhile (a GET needs nothing of it). */
double medianGetMs (Comm& comm)
{
    std::vector<double> gets;
    for (int i = 0; i < 100; ++i)
    {
        const auto start = nowMs();
        comm.queueGetCommand ("benchmarkGet", 7, 1, {}, nullptr, nullptr);
        while (comm.getSendQueueSize() != 0 || comm.isSendBusy())
        {
            if (nowMs() - start > 10000)
                return -1;
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
        gets.push_back (nowMs() - start);
    }
    MessageLoopWait::runPostedMessages (10000);
    std::nth_element (gets.begin(), gets.begin() + (long) gets.size() / 2, gets.end());
    return gets[gets.size() / 2];
}

void pavonaSynchronisationOverPseudoTerminal (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    ScopedDeviceFolders folders { home.getFolder() };

    Instrument sim;
    if (! sim.instrument.isReady() || ! sim.instrument.createLink (folders.deviceFolder, "ttyACM0").exists())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }

    struct Totals
    {
        double ms = 0, roundTrips = 0, ratio = 0;
        void add (double m, size_t trips, double getMs)
        {
            ms += m;
            roundTrips += (double) trips;
            ratio += m / (double) trips / getMs;
        }
    } first, reconnect, reconnectLink, restart, restartLink;
    double getMs = 0, restartRebuildMs = 0, gap = 0;
    int runs = 0;
    for (auto _ : state)
    {
        juce::ValueTree persistentRoot ("PersistentRoot");
        Figures f[3];
        double gets[3] {};
        auto device = makeDevice (persistentRoot);
        std::string failure;
        const auto connect = [&] (const char* which, Figures& figures)
        {
            if (! failure.empty())
                return;
            const auto missing = synchronise (*device, sim, figures);
            if (! missing.empty())
                failure = std::string (which) + " did not finish: " + missing;
        };
        connect ("the first synchronisation", f[0]);
        gets[0] = medianGetMs (*device->comm);
        // The reconnection starts with the factory content in the libraries
        // in every run, as it does under load: its count must not change
        // what the end of a synchronisation is.
        if (failure.empty() && ! MessageLoopWait::until ([&] { return holdsFactoryContent (*device); }, 30000))
            failure = "the factory content never reached the libraries";

        device->stop();
        const auto comms = device->runtimeDeviceTree.getChildWithName (CommProperties::CommPropertiesId);
        if (failure.empty() &&
            ! MessageLoopWait::until ([&] { return comms[CommProperties::HardwareSerialNumberId].toString() != serial; }, 30000))
            failure = "the connection did not end";
        connect ("the reconnection", f[1]);
        gets[1] = medianGetMs (*device->comm);

        device.reset();
        device = makeDevice (persistentRoot);
        connect ("the restart", f[2]);
        gets[2] = medianGetMs (*device->comm);
        device.reset();

        if (failure.empty() && (gets[0] <= 0 || gets[1] <= 0 || gets[2] <= 0))
            failure = "a GET got no answer";
        if (! failure.empty())
        {
            state.SkipWithError (failure.c_str());
            return;
        }

        first.add (f[0].ms, f[0].roundTrips, gets[0]);
        reconnect.add (f[1].ms, f[1].roundTrips, gets[1]);
        reconnectLink.add (f[1].countersMs, f[1].roundTripsToCounters, gets[1]);
        restart.add (f[2].ms, f[2].roundTrips, gets[2]);
        restartLink.add (f[2].countersMs, f[2].roundTripsToCounters, gets[2]);
        restartRebuildMs += f[2].ms - f[2].countersMs;
        getMs += (gets[0] + gets[1] + gets[2]) / 3;
        gap = std::max ({ gap, f[0].longestGapMs, f[1].longestGapMs, f[2].longestGapMs });
        ++runs;
    }

    const auto report = [&] (const std::string& name, const Totals& t)
    {
        state.counters[name + "_ms"] = t.ms / runs;
        state.counters[name + "_round_trips"] = t.roundTrips / runs;
        state.counters[name + "_ratio_to_get"] = t.ratio / runs;
    };
    report ("first", first);
    report ("reconnect", reconnect);
    report ("reconnect_to_counters", reconnectLink);
    report ("restart", restart);
    report ("restart_to_counters", restartLink);
    state.counters["restart_rebuild_ms"] = restartRebuildMs / runs;
    state.counters["get_round_trip_ms"] = getMs / runs;
    state.counters["longest_message_thread_gap_ms"] = gap;
}
} // namespace

BENCHMARK (pavonaSynchronisationOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
