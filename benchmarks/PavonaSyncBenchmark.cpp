// The device instance synchronising the simulated instrument's 1,000
// presets, 200 songs and 500 samples over a pseudo-terminal: the first
// connection (every folder listed) and the second (counters unchanged,
// nothing listed). For each: the time from the serial number to the last
// library entry, the round trips on the wire in that time, and the time per
// round trip against a single GET's on the same link in the same run; and
// the longest gap between two ticks of a message-thread timer meanwhile.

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

/** Tells when the connection record takes the instrument's serial number. */
struct SerialWatch : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
    {
        if (id == CommProperties::HardwareSerialNumberId && tree[id].toString() == serial && atMs == 0)
        {
            atMs = nowMs();
            requestsAt = requestCount();
            ticks.begin();
        }
    }
    std::function<size_t()> requestCount;
    // Connecting is not what is measured: the ticks count from the serial number on.
    TickWatch ticks;
    double atMs = 0;
    size_t requestsAt = 0;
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
    double ms = 0, longestGapMs = 0;
    size_t roundTrips = 0;
};

int entriesOf (const MediaLocations& index)
{
    return index.valueTree.getNumChildren();
}

int presetsInLibrary (const PavonaDeviceInstance& device)
{
    int count = 0;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        count += device.presetManager->library.getPresetList ((LumoMode::ModeId) part).getNumChildren();
    return count;
}

/** Starts a device instance on the trees and waits until its libraries hold
    every item of the instrument. */
bool synchronise (juce::ValueTree persistentRoot, Instrument& sim, Figures& figures,
                  std::unique_ptr<PavonaDeviceInstance>& device)
{
    juce::ValueTree runtimeRoot ("RuntimeRoot");
    device = std::make_unique<PavonaDeviceInstance>();
    device->init (persistentRoot, runtimeRoot);
    device->initAppData();
    device->initComms();
    device->initContent();

    SerialWatch serialWatch;
    serialWatch.requestCount = [&sim] { return sim.instrument.getDistinctRequests().size(); };
    auto comms = device->runtimeDeviceTree.getChildWithName (CommProperties::CommPropertiesId);
    comms.addListener (&serialWatch);

    device->start();
    const auto& d = *device;
    const auto complete = [&d]
    {
        const auto child = d.directoryCounters.getDeviceChild (serial);
        return presetsInLibrary (d) == 4 * presetsPerPart && (int) d.songManager->library.valueTree.getNumChildren() == songCount &&
               entriesOf (d.sampleLocations) == sampleSets * samplesPerSet && (int) child[DirectoryCounters::songDirId] == 21 &&
               (int) child[DirectoryCounters::presetDirId] == 22 && (int) child[DirectoryCounters::samplePoolDirId] == 23;
    };
    const bool done = MessageLoopWait::until (complete, 120000);
    const auto end = nowMs();
    serialWatch.ticks.end();
    comms.removeListener (&serialWatch);
    if (! done || serialWatch.atMs == 0)
        return false;

    figures.ms = end - serialWatch.atMs;
    figures.roundTrips = sim.instrument.getDistinctRequests().size() - serialWatch.requestsAt;
    figures.longestGapMs = serialWatch.ticks.longestGapMs;
    return true;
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

    Figures first, second;
    double getMs = 0, firstRatio = 0, secondRatio = 0, gap = 0;
    int runs = 0;
    for (auto _ : state)
    {
        juce::ValueTree persistentRoot ("PersistentRoot");
        std::unique_ptr<PavonaDeviceInstance> device;
        Figures f1, f2;
        if (! synchronise (persistentRoot, sim, f1, device))
        {
            state.SkipWithError ("the first synchronisation did not finish");
            return;
        }
        const auto get1 = medianGetMs (*device->comm);
        device.reset();
        // A restart: the stored counters and index, new libraries.
        if (! synchronise (persistentRoot, sim, f2, device))
        {
            state.SkipWithError ("the second synchronisation did not finish");
            return;
        }
        const auto get2 = medianGetMs (*device->comm);
        device.reset();
        if (get1 <= 0 || get2 <= 0)
        {
            state.SkipWithError ("a GET got no answer");
            return;
        }

        first.ms += f1.ms;
        first.roundTrips += f1.roundTrips;
        second.ms += f2.ms;
        second.roundTrips += f2.roundTrips;
        getMs += (get1 + get2) / 2;
        firstRatio += f1.ms / (double) f1.roundTrips / get1;
        secondRatio += f2.ms / (double) f2.roundTrips / get2;
        gap = std::max ({ gap, f1.longestGapMs, f2.longestGapMs });
        ++runs;
    }

    state.counters["first_ms"] = first.ms / runs;
    state.counters["first_round_trips"] = (double) first.roundTrips / runs;
    state.counters["first_ms_per_round_trip"] = first.ms / (double) first.roundTrips;
    state.counters["first_ratio_to_get"] = firstRatio / runs;
    state.counters["second_ms"] = second.ms / runs;
    state.counters["second_round_trips"] = (double) second.roundTrips / runs;
    state.counters["second_ms_per_round_trip"] = second.ms / (double) second.roundTrips;
    state.counters["second_ratio_to_get"] = secondRatio / runs;
    state.counters["get_round_trip_ms"] = getMs / runs;
    state.counters["longest_message_thread_gap_ms"] = gap;
}
} // namespace

BENCHMARK (pavonaSynchronisationOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
