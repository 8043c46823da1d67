// The whole song pull of the command layer against the simulated instrument
// over a pseudo-terminal (payload size 496): its time, its round trips, and
// its time per round trip against that of single GETs measured in the same
// run. A ratio near 1 means the pull costs nothing beyond the messages it sends.

#include "device/protocol/LumoComm.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedContentSource.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int payloadSize = 496;
constexpr int singleGets = 500;

/** The command layer connected over the serial transport, its polls stopped. */
class PullBenchComm : public LumoComm
{
public:
    ~PullBenchComm() override { stopCommsThreads(); }

    bool connectOverSerial (const juce::String& path)
    {
        serialComm.setPortPath (path);
        setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        serialComm.open();
        const bool connected = MessageLoopWait::until (
            [this] { return getDeviceDetectionState() == DeviceDetectionState::connected; }, 10000);
        highPriorityPollTimer.stopTimer();
        lowPriorityPollTimer.stopTimer();
        return connected && waitUntilIdle();
    }

    bool waitUntilIdle()
    {
        return MessageLoopWait::until (
            [this] { return getSendQueueSize() == 0 && ! isSendBusy() && getBulkQueueSize() == 0; }, 120000);
    }
};

/** Runs work, waits until the link is idle again; milliseconds taken and requests sent, or -1. */
std::pair<double, size_t> timeUntilIdle (PullBenchComm& comm, SimulatedInstrument& instrument,
                                         const std::function<void()>& work)
{
    instrument.clearRecord();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    if (! comm.waitUntilIdle())
        return { -1.0, 0 };
    // Resends of a frame answered late are not round trips of their own.
    return { juce::Time::getMillisecondCounterHiRes() - start, instrument.getDistinctRequests().size() };
}

void songPullOverPseudoTerminal (benchmark::State& state)
{
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    if (! instrument.isReady())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }
    instrument.setSystemInfo (1, 0, 0, (uint16_t) payloadSize);
    SimulatedBulkEndpoint endpoint (instrument, payloadSize);
    SimulatedContentSource content;
    content.install (endpoint);
    SimulatedContentSource::setSongValues (instrument);

    PullBenchComm comm;
    comm.init (trees.persistent, trees.runtime);
    if (! comm.connectOverSerial (instrument.getPortPath()))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }

    double getMs = 0, pullMs = 0;
    size_t getTrips = 0, pullTrips = 0;
    for (auto _ : state)
    {
        const auto gets =
            timeUntilIdle (comm, instrument,
                           [&comm]
                           {
                               for (int i = 0; i < singleGets; ++i)
                                   comm.queueGetCommand ("benchmarkGet", LumoCommandSet::kGroupLooper,
                                                         LumoCommandSet::kLooperTempo, {}, nullptr, nullptr);
                           });
        const auto pull = timeUntilIdle (
            comm, instrument,
            [&comm]
            { comm.getDeviceProperties().toggleValue (LumoDeviceProperties::RequestSongDataPropertyId, true); });
        if (gets.first < 0 || pull.first < 0 || gets.second == 0 || pull.second == 0)
        {
            state.SkipWithError ("the link did not become idle");
            return;
        }
        getMs += gets.first;
        getTrips += gets.second;
        pullMs += pull.first;
        pullTrips += pull.second;
    }

    const auto iterations = (double) state.iterations();
    const auto getRoundTripMs = getMs / (double) getTrips;
    const auto pullRoundTripMs = pullMs / (double) pullTrips;
    state.counters["pull_ms"] = pullMs / iterations;
    state.counters["pull_round_trips"] = (double) pullTrips / iterations;
    state.counters["get_round_trip_us"] = getRoundTripMs * 1000.0;
    state.counters["pull_round_trip_us"] = pullRoundTripMs * 1000.0;
    state.counters["pull_to_get_round_trip_ratio"] = pullRoundTripMs / getRoundTripMs;
}
} // namespace

BENCHMARK (songPullOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
