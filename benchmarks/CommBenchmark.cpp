// Round trips of single GET commands, one command at a time: commands per
// second and the median round trip. Over the serial transport and a
// pseudo-terminal to the simulated instrument, and over an in-process
// loopback transport that shows the connection base's own share.

#include "support/LoopbackTransport.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace
{
constexpr int commandsPerRun = 2000;

/** Sends commandsPerRun GETs one after another per iteration and reports the rate and median. */
void runSequentialGets (benchmark::State& state, TestComm& comm, int& replies, std::mutex& lock,
                        std::condition_variable& replied)
{
    std::vector<double> roundTripsUs;
    roundTripsUs.reserve ((size_t)commandsPerRun * 4);
    double totalSeconds = 0;
    int totalCommands = 0;

    for (auto _ : state)
    {
        const auto runStart = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < commandsPerRun; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            int expected;
            {
                std::lock_guard<std::mutex> l (lock);
                expected = replies + 1;
            }
            comm.queueGetCommand ("benchmarkGet", 7, 1, {}, nullptr, nullptr);

            std::unique_lock<std::mutex> l (lock);
            if (!replied.wait_for (l, std::chrono::seconds (5), [&] { return replies >= expected; }))
            {
                state.SkipWithError ("a command got no reply");
                return;
            }
            roundTripsUs.push_back ((juce::Time::getMillisecondCounterHiRes() - start) * 1000.0);
        }
        totalSeconds += (juce::Time::getMillisecondCounterHiRes() - runStart) / 1000.0;
        totalCommands += commandsPerRun;
    }

    std::nth_element (roundTripsUs.begin(), roundTripsUs.begin() + (long)roundTripsUs.size() / 2,
                      roundTripsUs.end());
    state.counters["commands_per_s"] = totalCommands / totalSeconds;
    state.counters["median_round_trip_us"] = roundTripsUs[roundTripsUs.size() / 2];
}

struct ReplyCounter
{
    explicit ReplyCounter (TestComm& comm)
    {
        comm.onReply = [this]
        {
            std::lock_guard<std::mutex> l (lock);
            ++replies;
            replied.notify_one();
        };
    }

    std::mutex lock;
    std::condition_variable replied;
    int replies = 0;
};

void sequentialGetsOverPseudoTerminal (benchmark::State& state)
{
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    if (!instrument.isReady())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }
    instrument.setGetValue (7, 1, { 42 });

    TestComm comm;
    ReplyCounter counter (comm);
    comm.init (trees.persistent, trees.runtime);
    if (!comm.connectOverSerial (instrument.getPortPath(), 10000))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    runSequentialGets (state, comm, counter.replies, counter.lock, counter.replied);
}

void sequentialGetsOverLoopback (benchmark::State& state)
{
    TestDeviceTrees trees;
    LoopbackTransport loopback;
    TestComm comm;
    ReplyCounter counter (comm);
    comm.init (trees.persistent, trees.runtime);
    comm.useTransport (loopback);
    if (!comm.connectOverCurrentTransport (10000))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    runSequentialGets (state, comm, counter.replies, counter.lock, counter.replied);
}
} // namespace

BENCHMARK (sequentialGetsOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (sequentialGetsOverLoopback)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
