// The device instance synchronising the simulated instrument's 1,000
// presets, 200 songs and 500 samples over a pseudo-terminal, in three kinds
// of connection:
// - first: a new user's instance, every folder listed;
// - reconnect: the same instance with its connection switched off and on, as
//   a running application sees the instrument again (counters unchanged,
//   nothing listed, the libraries already hold every item, and the factory
//   content the local scan adds), ten times in each run;
// - restart: a new instance on the stored state, as the next start of the
//   application (nothing listed; the libraries are rebuilt from the stored
//   locations, which is message-thread work, not the link's).
// For each: the time from the serial number to the end of the
// synchronisation (every item of the instrument in the libraries, nothing of
// it left to run),
// the round trips on the wire in that time, and the time per round trip
// (all connections' time over all their round trips) against the median of
// every single GET on the same link in the same run; for the reconnection
// also the median and the worst single connection, and the ratio to single
// GETs made after the same idle time a reconnection starts from; for the
// reconnection and the restart the part up to the last counter answer, the
// link's share (the rest is the restore of the libraries). And the longest
// gap between two ticks of a message-thread timer meanwhile.

#include "content/library/MediaEntry.h"
#include "device/instances/PavonaDeviceInstance.h"
#include "support/InstrumentAnswers.h"
#include "support/MessageLoopWait.h"
#include "support/ScopedDeviceFolders.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>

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
        MessageLoopWait::turn();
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
            files.addFile ("/Songs", "Song" + std::to_string (i) + "_" + uuidText (id++) + ".nuvrasong",
                           { (uint8_t) i });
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
    return presets > presetsInLibrary (device) ||
           device.songManager->library.valueTree.getNumChildren() > songsInLibrary (device);
}

bool holdsEverything (const PavonaDeviceInstance& d)
{
    const auto child = d.directoryCounters.getDeviceChild (serial);
    return presetsInLibrary (d) == 4 * presetsPerPart && songsInLibrary (d) == songCount &&
           entriesOf (d.sampleLocations) == sampleSets * samplesPerSet &&
           (int) child[DirectoryCounters::songDirId] == 21 && (int) child[DirectoryCounters::presetDirId] == 22 &&
           (int) child[DirectoryCounters::samplePoolDirId] == 23;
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
           ", samples " + std::to_string (entriesOf (d.sampleLocations)) + ", counters " +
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
        return watch.countersAnswered()
                   ? (holdsEverything (device) ? "still synchronising" : "holdings differ: " + holdings (device))
                   : "counters unanswered";

    figures.ms = end - watch.atMs;
    figures.countersMs = watch.countersAtMs - watch.atMs;
    figures.roundTrips = sim.instrument.getDistinctRequestCount() - watch.requestsAt;
    figures.roundTripsToCounters = watch.requestsAtCounters - watch.requestsAt;
    figures.longestGapMs = watch.ticks.longestGapMs;
    return {};
}

/** The round trip of one GET on the device's link, queued from the message
    thread as a test would queue it; negative when it got no answer. The end
    is watched in 20 us steps, as closely as a listing's end is seen; the
    message thread waits meanwhile (a GET needs nothing of it). */
double timeOneGet (Comm& comm)
{
    const auto start = nowMs();
    comm.queueGetCommand ("benchmarkGet", 7, 1, {}, nullptr, nullptr);
    while (comm.getSendQueueSize() != 0 || comm.isSendBusy())
    {
        if (nowMs() - start > 10000)
            return -1;
        std::this_thread::sleep_for (std::chrono::microseconds (20));
    }
    return nowMs() - start;
}

/** A hundred single GETs one after another, each added to into; false when
    one got no answer. */
bool sampleGets (Comm& comm, std::vector<double>& into)
{
    for (int i = 0; i < 100; ++i)
    {
        const auto ms = timeOneGet (comm);
        if (ms < 0)
            return false;
        into.push_back (ms);
    }
    MessageLoopWait::runPostedMessages (10000);
    return true;
}

/** Single GETs made as a reconnection's requests are: after the link was
    idle as long as it is before a reconnection starts, and the two round
    trips of the connection itself, as many GETs as a reconnection has
    round trips; their total time, negative when one got no answer. On
    this kind of machine a link idle for a few milliseconds is slow again
    for its next twenty or so round trips (a bare pseudo-terminal echo
    between two threads shows the same), which the median of many GETs in a
    row never sees and a reconnection always does. */
double timeGetsAfterIdle (Comm& comm, size_t roundTrips)
{
    constexpr int idleBeforeReconnectionMs = 15;
    MessageLoopWait::until ([] { return false; }, idleBeforeReconnectionMs);
    for (int i = 0; i < 2; ++i)
        if (timeOneGet (comm) < 0)
            return -1;
    double totalMs = 0;
    for (size_t i = 0; i < roundTrips; ++i)
    {
        const auto ms = timeOneGet (comm);
        if (ms < 0)
            return -1;
        totalMs += ms;
    }
    MessageLoopWait::runPostedMessages (10000);
    return totalMs;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** One kind of connection over the whole run. The time per round trip is
    the total time over the total round trips, so a connection the machine
    held up counts with its whole delay; the median and the worst of the
    single connections show how much such delays weigh. */
struct Totals
{
    double ms = 0, roundTrips = 0;
    std::vector<double> perRoundTrip; // ms, one per connection

    void add (double m, size_t trips)
    {
        ms += m;
        roundTrips += (double) trips;
        perRoundTrip.push_back (m / (double) std::max<size_t> (trips, 1));
    }

    double msPerRoundTrip() const { return ms / roundTrips; }

    void report (benchmark::State& state, const std::string& name, double getMs, bool spread) const
    {
        const auto connections = (double) perRoundTrip.size();
        state.counters[name + "_ms"] = ms / connections;
        state.counters[name + "_round_trips"] = roundTrips / connections;
        state.counters[name + "_ratio_to_get"] = msPerRoundTrip() / getMs;
        if (spread)
        {
            state.counters[name + "_median_ratio_to_get"] = median (perRoundTrip) / getMs;
            state.counters[name + "_worst_ratio_to_get"] =
                *std::max_element (perRoundTrip.begin(), perRoundTrip.end()) / getMs;
        }
    }
};

/** Reconnections measured in each run: one takes a few milliseconds, and a
    single one the machine holds up for a few of them would decide the
    figure alone. */
constexpr int reconnectionsPerRun = 10;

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

    Totals first, reconnect, reconnectLink, restart, restartLink;
    // Every GET of the run: the one measure the connections are compared with.
    std::vector<double> gets;
    // GETs made after the idle time a reconnection starts from, one entry a reconnection.
    Totals getsAfterIdle;
    double restartRebuildMs = 0, gap = 0;
    for (auto _ : state)
    {
        juce::ValueTree persistentRoot ("PersistentRoot");
        auto device = makeDevice (persistentRoot);
        std::string failure;
        const auto connect = [&] (const char* which, Figures& figures)
        {
            if (! failure.empty())
                return;
            const auto missing = synchronise (*device, sim, figures);
            if (! missing.empty())
                failure = std::string (which) + " did not finish: " + missing;
            else if (! sampleGets (*device->comm, gets))
                failure = "a GET got no answer";
            gap = std::max (gap, figures.longestGapMs);
        };

        Figures firstFigures;
        connect ("the first synchronisation", firstFigures);
        // The reconnections start with the factory content in the libraries
        // in every run, as they do under load: its count must not change
        // what the end of a synchronisation is.
        if (failure.empty() && ! MessageLoopWait::until ([&] { return holdsFactoryContent (*device); }, 30000))
            failure = "the factory content never reached the libraries";

        const auto comms = device->runtimeDeviceTree.getChildWithName (CommProperties::CommPropertiesId);
        std::vector<Figures> reconnections (reconnectionsPerRun);
        for (auto& figures : reconnections)
        {
            device->stop();
            if (failure.empty() &&
                ! MessageLoopWait::until (
                    [&] { return comms[CommProperties::HardwareSerialNumberId].toString() != serial; }, 30000))
                failure = "the connection did not end";
            connect ("a reconnection", figures);
            if (! failure.empty())
                continue;
            const auto ms = timeGetsAfterIdle (*device->comm, figures.roundTrips);
            if (ms < 0)
                failure = "a GET got no answer";
            else
                getsAfterIdle.add (ms, figures.roundTrips);
        }

        device.reset();
        device = makeDevice (persistentRoot);
        Figures restartFigures;
        connect ("the restart", restartFigures);
        device.reset();

        if (! failure.empty())
        {
            state.SkipWithError (failure.c_str());
            return;
        }

        first.add (firstFigures.ms, firstFigures.roundTrips);
        for (const auto& figures : reconnections)
        {
            reconnect.add (figures.ms, figures.roundTrips);
            reconnectLink.add (figures.countersMs, figures.roundTripsToCounters);
        }
        restart.add (restartFigures.ms, restartFigures.roundTrips);
        restartLink.add (restartFigures.countersMs, restartFigures.roundTripsToCounters);
        restartRebuildMs += restartFigures.ms - restartFigures.countersMs;
    }

    const auto getMs = median (gets);
    first.report (state, "first", getMs, false);
    reconnect.report (state, "reconnect", getMs, true);
    state.counters["reconnect_ratio_to_gets_after_idle"] = reconnect.msPerRoundTrip() / getsAfterIdle.msPerRoundTrip();
    state.counters["get_after_idle_round_trip_ms"] = getsAfterIdle.msPerRoundTrip();
    reconnectLink.report (state, "reconnect_to_counters", getMs, false);
    restart.report (state, "restart", getMs, false);
    restartLink.report (state, "restart_to_counters", getMs, false);
    state.counters["restart_rebuild_ms"] = restartRebuildMs / (double) restart.perRoundTrip.size();
    state.counters["get_round_trip_ms"] = getMs;
    state.counters["longest_message_thread_gap_ms"] = gap;
}
} // namespace

BENCHMARK (pavonaSynchronisationOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
