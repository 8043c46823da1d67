// Round trips of single GET commands, one command at a time: commands per
// second and the median round trip. Over the serial transport and a
// pseudo-terminal to the simulated instrument, and over an in-process
// loopback transport that shows the connection base's own share. Then bulk
// transfers of 64 KiB each way, in bytes per second.

#include "device/link/BulkTransferHelper.h"
#include "support/BulkTestComm.h"
#include "support/LoopbackTransport.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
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

//==============================================================================
// Bulk transfers of 64 KiB over the pseudo-terminal: bytes per second of a
// push (chunks, block processing, status polls) and of a length-prefixed pull
// (request blocks, transmit status, data reads), with the simulated
// instrument's default payload size.

constexpr int bulkBytes = 64 * 1024;

/** The simulated instrument with its bulk side, connected through the serial transport. */
struct BulkLink
{
    BulkLink() : endpoint (instrument, instrumentPayload)
    {
        instrument.setSystemInfo (1, 0, 0, (uint16_t) instrumentPayload);
        endpoint.setPullSource (
            [this] (const SimulatedBulkEndpoint::Block& request) -> std::vector<uint8_t>
            {
                const auto& b = request.bytes;
                if (b.size() != 8)
                {
                    const auto total = (uint32_t) file.size();
                    return { (uint8_t) total, (uint8_t) (total >> 8), (uint8_t) (total >> 16), (uint8_t) (total >> 24) };
                }
                const size_t length = (size_t) (b[0] | (b[1] << 8));
                const size_t offset = (size_t) (b[4] | (b[5] << 8) | (b[6] << 16) | ((size_t) b[7] << 24));
                return { file.begin() + (long) offset, file.begin() + (long) (offset + length) };
            });
        for (size_t i = 0; i < file.size(); ++i)
            file[i] = (uint8_t) (i * 31);
    }

    bool connect()
    {
        if (! instrument.isReady())
            return false;
        comm.init (trees.persistent, trees.runtime);
        return comm.connectOverSerial (instrument.getPortPath(), 10000);
    }

    bool waitUntilIdle()
    {
        return TestComm::waitFor ([this] { return comm.getBulkOperationCount() == 0 && ! comm.isSendBusy(); }, 60000);
    }

    static constexpr int instrumentPayload = 1024;
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint endpoint;
    BulkTestComm comm;
    std::vector<uint8_t> file = std::vector<uint8_t> ((size_t) bulkBytes);
};

/** Connects a bulk link, then times one transfer per iteration. transfer
    starts a transfer, waits for it and gives the bytes it moved (or -1). */
void timeBulkTransfers (benchmark::State& state, const std::function<juce::int64 (BulkLink&)>& transfer)
{
    BulkLink link;
    if (! link.connect())
    {
        state.SkipWithError ("the link did not connect");
        return;
    }

    double seconds = 0;
    juce::int64 bytes = 0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto moved = transfer (link);
        if (moved != bulkBytes)
        {
            state.SkipWithError ("the transfer did not finish");
            return;
        }
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        bytes += moved;
    }
    state.counters["bytes_per_s"] = (double) bytes / seconds;
}

void bulkPushOverPseudoTerminal (benchmark::State& state)
{
    timeBulkTransfers (state,
                       [] (BulkLink& link) -> juce::int64
                       {
                           BulkTransferHelper push (TYPE_FILE_TRANSFER, 0, BulkTransferHelper::byByteCount,
                                                    (juce::uint32) bulkBytes,
                                                    [&link] (BulkTransferHelper& h) {
                                                        h.addToBuffer (link.file.data() + h.totalDataBytes,
                                                                       (int) h.blockDataBytes);
                                                    });
                           link.comm.initBulkTransfer (push, Comm::QueuePlacement::back, nullptr, nullptr,
                                                       "benchmarkPush");
                           return link.waitUntilIdle() ? bulkBytes : -1;
                       });
}

void bulkPullOverPseudoTerminal (benchmark::State& state)
{
    timeBulkTransfers (state,
                       [] (BulkLink& link) -> juce::int64
                       {
                           std::atomic<juce::int64> received { 0 };
                           BulkTransferHelper pull (TYPE_FILE_TRANSFER, 0, BulkTransferHelper::byBlockCount, 1,
                                                    [] (BulkTransferHelper& h) { h.addToBuffer ("/bench.bin", 10); });
                           pull.isPull = true;
                           pull.lengthPrefixed = true;
                           pull.onComplete = [&received] (BulkTransferOperation::Blocks blocks)
                           {
                               juce::int64 n = 0;
                               for (const auto& b : blocks)
                                   n += (juce::int64) b.size();
                               received = n;
                           };
                           link.comm.initBulkTransfer (pull, Comm::QueuePlacement::back, nullptr, nullptr,
                                                       "benchmarkPull");
                           return link.waitUntilIdle() ? received.load() : -1;
                       });
}
} // namespace

BENCHMARK (sequentialGetsOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (sequentialGetsOverLoopback)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (bulkPushOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (bulkPullOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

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
