// Round trips of single GET commands, one command at a time: commands per
// second, the median and 99th percentile round trip. First the floor: a bare
// request and answer over a pseudo-terminal pair, with nothing of the link in
// between; every pseudo-terminal figure after it is also given as a ratio to
// it, measured in the same run (for the GETs over the pseudo-terminal, in
// batches taking turns with the GETs, so both meet the same load on a
// shared machine). Over the serial transport and a
// pseudo-terminal to the simulated instrument (with the time of each hop of
// a round trip), and over an in-process loopback transport that shows the
// connection base's own share. Then bulk transfers of 64 KiB each way, in
// bytes per second, time per message and the processor share they take, and
// the processor share of an idle connected link that only polls. Every
// pseudo-terminal case runs twice: on whatever processors the system gives
// it (argument 0), and with the whole process held to two processors
// (argument 2), as on a small machine; the pinned GET is also given as a
// ratio to the unpinned one.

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
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int commandsPerRun = 2000;

/** The floor, once measured in this run (0 until then). */
std::atomic<double> floorMedianUs { 0 }, floorP99Us { 0 };
/** The median GET round trip over the pseudo-terminal, unpinned [0] and on
    two processors [1], for the bulk ratios and the pinned-to-unpinned one. */
std::atomic<double> getMedianUs[2] {};

int pinningIndex (int processors)
{
    return processors > 0 ? 1 : 0;
}

/** Holds every thread of the process, and those it starts later, to the
    first `processors` processors it may run on (0: leaves them alone), and
    gives them back their processors when it ends. Threads a case starts
    from a pinned thread inherit the pinning; apply() catches the rest. */
class ScopedPinning
{
public:
    explicit ScopedPinning (int processors)
    {
        CPU_ZERO (&original);
        if (processors <= 0 || ::sched_getaffinity (0, sizeof (original), &original) != 0)
            return;
        CPU_ZERO (&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
            if (CPU_ISSET (cpu, &original))
            {
                CPU_SET (cpu, &pinned);
                ++taken;
            }
        active = true;
        apply();
    }

    ~ScopedPinning()
    {
        if (active)
            setForAllThreads (original);
    }

    void apply()
    {
        if (active)
            setForAllThreads (pinned);
    }

private:
    static void setForAllThreads (const cpu_set_t& set)
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            ::sched_setaffinity ((pid_t) task.getFileName().getIntValue(), sizeof (set), &set);
    }

    cpu_set_t original {}, pinned {};
    bool active = false;
};

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    const auto index = (size_t) juce::jlimit (0.0, (double) values.size() - 1, fraction * (double) values.size());
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}

/** Median and 99th percentile, and their ratios to the floor: the one
    measured alongside (interleaved) when given, else the floor case's. */
void reportRoundTrips (benchmark::State& state, const std::vector<double>& roundTripsUs, bool overPseudoTerminal,
                       const std::vector<double>& interleavedFloorUs = {})
{
    const auto median = percentile (roundTripsUs, 0.5);
    const auto p99 = percentile (roundTripsUs, 0.99);
    state.counters["median_round_trip_us"] = median;
    state.counters["p99_round_trip_us"] = p99;
    const auto floorMedian = interleavedFloorUs.empty() ? floorMedianUs.load() : percentile (interleavedFloorUs, 0.5);
    const auto floorP99 = interleavedFloorUs.empty() ? floorP99Us.load() : percentile (interleavedFloorUs, 0.99);
    if (! interleavedFloorUs.empty())
    {
        state.counters["floor_median_us"] = floorMedian;
        state.counters["floor_p99_us"] = floorP99;
    }
    if (overPseudoTerminal && floorMedian > 0)
    {
        state.counters["median_to_floor"] = median / floorMedian;
        state.counters["p99_to_floor_p99"] = p99 / floorP99;
    }
}

//==============================================================================
// The floor: one thread answers 8-byte frames with 10-byte frames over a
// pseudo-terminal pair in raw mode, with blocking reads on both sides.

bool readFully (int fd, uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const auto n = ::read (fd, buffer + done, count - done);
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

/** The bare request and answer over a pseudo-terminal pair. */
class BareEcho
{
public:
    BareEcho()
    {
        master = ::posix_openpt (O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt (master) != 0 || ::unlockpt (master) != 0)
            return;
        slave = ::open (::ptsname (master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        termios raw {};
        ::tcgetattr (slave, &raw);
        ::cfmakeraw (&raw);
        ::tcsetattr (slave, TCSANOW, &raw);

        answerer = std::thread (
            [this]
            {
                uint8_t request[8];
                const uint8_t answer[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
                while (! stop.load() && readFully (master, request, sizeof (request)))
                    if (::write (master, answer, sizeof (answer)) != (ssize_t) sizeof (answer))
                        return;
            });
    }

    ~BareEcho()
    {
        if (answerer.joinable())
        {
            stop = true;
            roundTrip(); // wakes the answerer for its last read
            answerer.join();
        }
        if (slave >= 0)
            ::close (slave);
        if (master >= 0)
            ::close (master);
    }

    bool isReady() const { return answerer.joinable(); }

    /** One request and its answer: the time in microseconds, or a negative value when the echo broke off. */
    double roundTrip()
    {
        const uint8_t request[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        uint8_t answer[10];
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (::write (slave, request, sizeof (request)) != (ssize_t) sizeof (request) ||
            ! readFully (slave, answer, sizeof (answer)))
            return -1;
        return (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0;
    }

private:
    int master = -1, slave = -1;
    std::atomic<bool> stop { false };
    std::thread answerer;
};

void bareEchoOverPseudoTerminal (benchmark::State& state)
{
    ScopedPinning pinning ((int) state.range (0));
    BareEcho echo;
    if (! echo.isReady())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }

    std::vector<double> roundTripsUs;
    roundTripsUs.reserve ((size_t) commandsPerRun * 4);
    double totalSeconds = 0;
    int total = 0;
    for (auto _ : state)
    {
        const auto runStart = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < commandsPerRun; ++i)
        {
            const auto us = echo.roundTrip();
            if (us < 0)
            {
                state.SkipWithError ("the echo broke off");
                break;
            }
            roundTripsUs.push_back (us);
        }
        totalSeconds += (juce::Time::getMillisecondCounterHiRes() - runStart) / 1000.0;
        total += commandsPerRun;
    }

    if (state.range (0) == 0)
    {
        floorMedianUs = percentile (roundTripsUs, 0.5);
        floorP99Us = percentile (roundTripsUs, 0.99);
    }
    state.counters["round_trips_per_s"] = total / totalSeconds;
    reportRoundTrips (state, roundTripsUs, false);
}

//==============================================================================
/** When each round trip reached each hop, for the breakdown over the pseudo-terminal. */
struct HopStamps
{
    void clear()
    {
        std::lock_guard<std::mutex> l (lock);
        performed = instrumentIn = instrumentOut = completed = 0;
    }
    std::mutex lock;
    double performed = 0, instrumentIn = 0, instrumentOut = 0, completed = 0;
};

/** GETs and bare echoes take turns in batches this long, so that both see
    the same load on a shared machine. */
constexpr int interleavedBatch = 25;

/** Sends commandsPerRun GETs one after another per iteration and reports the
    rate, the median and 99th percentile and, given stamps, the median time of
    each hop. Given an echo, a batch of bare round trips follows every batch
    of GETs, and the ratios are taken to that floor. */
void runSequentialGets (benchmark::State& state, TestComm& comm, int& replies, std::mutex& lock,
                        std::condition_variable& replied, HopStamps* stamps, bool overPseudoTerminal,
                        BareEcho* echo = nullptr, int processors = 0)
{
    std::vector<double> floorUs;
    double echoSeconds = 0;
    std::vector<double> roundTripsUs;
    roundTripsUs.reserve ((size_t) commandsPerRun * 4);
    std::vector<double> toPerform, toInstrument, inInstrument, toCompletion, toWaiter, withoutInstrument;
    double totalSeconds = 0;
    int totalCommands = 0;

    for (auto _ : state)
    {
        const auto runStart = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < commandsPerRun; ++i)
        {
            if (echo != nullptr && i % interleavedBatch == 0)
            {
                const auto echoStart = juce::Time::getMillisecondCounterHiRes();
                for (int k = 0; k < interleavedBatch; ++k)
                    if (const auto us = echo->roundTrip(); us >= 0)
                        floorUs.push_back (us);
                echoSeconds += (juce::Time::getMillisecondCounterHiRes() - echoStart) / 1000.0;
            }
            if (stamps != nullptr)
                stamps->clear();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            int expected;
            {
                std::lock_guard<std::mutex> l (lock);
                expected = replies + 1;
            }
            comm.queueGetCommand (
                "benchmarkGet", 7, 1, {},
                [stamps]
                {
                    if (stamps != nullptr)
                    {
                        std::lock_guard<std::mutex> l (stamps->lock);
                        stamps->performed = juce::Time::getMillisecondCounterHiRes();
                    }
                },
                nullptr);

            std::unique_lock<std::mutex> l (lock);
            if (! replied.wait_for (l, std::chrono::seconds (5), [&] { return replies >= expected; }))
            {
                state.SkipWithError ("a command got no reply");
                return;
            }
            const auto end = juce::Time::getMillisecondCounterHiRes();
            roundTripsUs.push_back ((end - start) * 1000.0);
            if (stamps != nullptr)
            {
                std::lock_guard<std::mutex> sl (stamps->lock);
                toPerform.push_back ((stamps->performed - start) * 1000.0);
                toInstrument.push_back ((stamps->instrumentIn - stamps->performed) * 1000.0);
                inInstrument.push_back ((stamps->instrumentOut - stamps->instrumentIn) * 1000.0);
                toCompletion.push_back ((stamps->completed - stamps->instrumentOut) * 1000.0);
                toWaiter.push_back ((end - stamps->completed) * 1000.0);
                withoutInstrument.push_back (roundTripsUs.back() - inInstrument.back());
            }
        }
        totalSeconds += (juce::Time::getMillisecondCounterHiRes() - runStart) / 1000.0;
        totalCommands += commandsPerRun;
    }

    state.counters["commands_per_s"] = totalCommands / (totalSeconds - echoSeconds);
    reportRoundTrips (state, roundTripsUs, overPseudoTerminal, floorUs);
    if (overPseudoTerminal)
    {
        const auto median = percentile (roundTripsUs, 0.5);
        getMedianUs[pinningIndex (processors)] = median;
        if (processors > 0 && getMedianUs[0].load() > 0)
            state.counters["median_to_unpinned"] = median / getMedianUs[0].load();
    }
    if (stamps != nullptr)
    {
        // queue -> "dequeueThread" performs; performs -> the instrument has the
        // whole frame (framing, the write, the pseudo-terminal); the
        // instrument's own share; its answer -> the completion has run on
        // "commsEventThread" (the serial reader, parser, event queue); the
        // completion -> the waiting thread runs again.
        state.counters["hop_queue_to_perform_us"] = percentile (toPerform, 0.5);
        state.counters["hop_perform_to_instrument_us"] = percentile (toInstrument, 0.5);
        state.counters["hop_instrument_own_us"] = percentile (inInstrument, 0.5);
        state.counters["hop_answer_to_completion_us"] = percentile (toCompletion, 0.5);
        state.counters["hop_completion_to_waiter_us"] = percentile (toWaiter, 0.5);
        // The round trip less the simulated instrument's own time: what the
        // link and the wire take, to the floor (whose answerer does nothing).
        const auto floorMedian = floorUs.empty() ? floorMedianUs.load() : percentile (floorUs, 0.5);
        if (floorMedian > 0)
            state.counters["median_without_instrument_to_floor"] = percentile (withoutInstrument, 0.5) / floorMedian;
    }
}

struct ReplyCounter
{
    explicit ReplyCounter (TestComm& comm, HopStamps* stamps = nullptr)
    {
        comm.onReply = [this, stamps]
        {
            if (stamps != nullptr)
            {
                std::lock_guard<std::mutex> l (stamps->lock);
                stamps->completed = juce::Time::getMillisecondCounterHiRes();
            }
            {
                std::lock_guard<std::mutex> l (lock);
                ++replies;
            }
            // After the lock is released, so the woken waiter does not block on it.
            replied.notify_one();
        };
    }

    std::mutex lock;
    std::condition_variable replied;
    int replies = 0;
};

void sequentialGetsOverPseudoTerminal (benchmark::State& state)
{
    const auto processors = (int) state.range (0);
    ScopedPinning pinning (processors);
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    if (! instrument.isReady())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }
    HopStamps stamps;
    instrument.setHandler (SimulatedInstrument::typeGet, 7, 1,
                           [&stamps] (SimulatedInstrument& s, const SimulatedInstrument::Request& r)
                           {
                               s.sendGetReply (r, 7, 1, { 42 });
                               std::lock_guard<std::mutex> l (stamps.lock);
                               stamps.instrumentIn = r.receivedAtMs;
                               stamps.instrumentOut = juce::Time::getMillisecondCounterHiRes();
                           });

    TestComm comm;
    ReplyCounter counter (comm, &stamps);
    comm.init (trees.persistent, trees.runtime);
    if (! comm.connectOverSerial (instrument.getPortPath(), 10000))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    BareEcho echo;
    pinning.apply();
    runSequentialGets (state, comm, counter.replies, counter.lock, counter.replied, &stamps, true,
                       echo.isReady() ? &echo : nullptr, processors);
}

void sequentialGetsOverLoopback (benchmark::State& state)
{
    TestDeviceTrees trees;
    LoopbackTransport loopback;
    TestComm comm;
    ReplyCounter counter (comm);
    comm.init (trees.persistent, trees.runtime);
    comm.useTransport (loopback);
    if (! comm.connectOverCurrentTransport (10000))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    runSequentialGets (state, comm, counter.replies, counter.lock, counter.replied, nullptr, false);
}

//==============================================================================
// Bulk transfers of 64 KiB over the pseudo-terminal: bytes per second of a
// push (chunks, block processing, status polls) and of a length-prefixed pull
// (request blocks, transmit status, data reads), with the simulated
// instrument's default payload size.

constexpr int bulkBytes = 64 * 1024;

/** Processor seconds used so far by the link (every thread of the process
    but the simulated instrument's and the benchmark's own) and by the
    benchmark's own thread, which only waits (it pumps the message loop in
    slices while it does). */
struct ProcessorSeconds
{
    double link = 0, waiter = 0;
};
ProcessorSeconds processorSecondsSoFar();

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
                    return { (uint8_t) total, (uint8_t) (total >> 8), (uint8_t) (total >> 16),
                             (uint8_t) (total >> 24) };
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
    const auto processors = (int) state.range (0);
    ScopedPinning pinning (processors);
    BulkLink link;
    if (! link.connect())
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    pinning.apply();

    double seconds = 0, processorSeconds = 0, waiterSeconds = 0;
    juce::int64 bytes = 0;
    size_t messages = 0;
    for (auto _ : state)
    {
        link.instrument.clearRecord();
        const auto cpuStart = processorSecondsSoFar();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto moved = transfer (link);
        if (moved != bulkBytes)
        {
            state.SkipWithError ("the transfer did not finish");
            return;
        }
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const auto cpuEnd = processorSecondsSoFar();
        processorSeconds += cpuEnd.link - cpuStart.link;
        waiterSeconds += cpuEnd.waiter - cpuStart.waiter;
        bytes += moved;
        messages += link.instrument.getRequestCount();
    }
    state.counters["bytes_per_s"] = (double) bytes / seconds;
    // Every message of a transfer is one round trip.
    const auto perRoundTripUs = seconds * 1.0e6 / (double) messages;
    state.counters["round_trips"] = (double) messages / (double) state.iterations();
    state.counters["per_round_trip_us"] = perRoundTripUs;
    // The link's threads, as a share of one core; the waiting benchmark thread apart.
    state.counters["cpu_percent_of_a_core"] = processorSeconds / seconds * 100.0;
    // Their processor time per message: the share also grows when the
    // round trips get quicker, this does not.
    state.counters["cpu_us_per_round_trip"] = processorSeconds * 1.0e6 / (double) messages;
    state.counters["waiter_cpu_percent_of_a_core"] = waiterSeconds / seconds * 100.0;
    const auto getMedian = getMedianUs[pinningIndex (processors)].load();
    if (getMedian > 0)
        state.counters["per_round_trip_to_get"] = perRoundTripUs / getMedian;
}

void bulkPushOverPseudoTerminal (benchmark::State& state)
{
    timeBulkTransfers (
        state,
        [] (BulkLink& link) -> juce::int64
        {
            BulkTransferHelper push (TYPE_FILE_TRANSFER, 0, BulkTransferHelper::byByteCount, (juce::uint32) bulkBytes,
                                     [&link] (BulkTransferHelper& h)
                                     { h.addToBuffer (link.file.data() + h.totalDataBytes, (int) h.blockDataBytes); });
            link.comm.initBulkTransfer (push, Comm::QueuePlacement::back, nullptr, nullptr, "benchmarkPush");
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
//==============================================================================
// An idle connected link that only polls: six values at 125 ms, three at
// 1000 ms. The processor time of every thread of the process but the
// simulated instrument's, as a share of one core.

ProcessorSeconds processorSecondsSoFar()
{
    ProcessorSeconds result;
    const auto ticks = (double) ::sysconf (_SC_CLK_TCK);
    const auto mainThread = (int) ::getpid();
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        if (name == "PseudoTerminal")
            continue;
        auto& seconds = task.getFileName().getIntValue() == mainThread ? result.waiter : result.link;
        // The thread's own processor clock, to the nanosecond (the clock
        // pthread_getcpuclockid gives for it); the tick counts in stat miss
        // the short bursts an idle link is made of.
        const auto tid = (clockid_t) task.getFileName().getIntValue();
        timespec used {};
        if (::clock_gettime ((~tid << 3) | 6, &used) == 0)
        {
            seconds += (double) used.tv_sec + (double) used.tv_nsec * 1.0e-9;
            continue;
        }
        // After the name in parentheses come the state (field 3), ..., utime (14) and stime (15).
        const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 12)
            seconds += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / ticks;
    }
    return result;
}

void idleConnectedLinkOverPseudoTerminal (benchmark::State& state)
{
    ScopedPinning pinning ((int) state.range (0));
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    if (! instrument.isReady())
    {
        state.SkipWithError ("no pseudo-terminal");
        return;
    }
    std::atomic<bool> flags[9] = {};
    for (int parameter = 1; parameter <= 9; ++parameter)
        instrument.setGetValue (7, (uint16_t) parameter, { (uint8_t) parameter });

    TestComm comm;
    comm.onDerivedInit = [&flags] (TestComm& c)
    {
        for (int i = 0; i < 9; ++i)
        {
            PollEntry entry;
            entry.inFlight = &flags[i];
            entry.group = 7;
            entry.parameter = (juce::uint16) (i + 1);
            entry.poll = [&c, &flags, i] { c.queuePollCommand ("queuePoll", 7, (juce::uint16) (i + 1), &flags[i]); };
            (i < 6 ? c.getHighPriorityPolls() : c.getLowPriorityPolls()).push_back (entry);
        }
    };
    comm.init (trees.persistent, trees.runtime);
    if (! comm.connectOverSerial (instrument.getPortPath(), 10000))
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    pinning.apply();

    double share = 0;
    for (auto _ : state)
    {
        const auto cpuStart = processorSecondsSoFar();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (5000);
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const auto cpuEnd = processorSecondsSoFar();
        share = (cpuEnd.link + cpuEnd.waiter - cpuStart.link - cpuStart.waiter) / wall;
    }
    state.counters["idle_cpu_percent_of_a_core"] = share * 100.0;
    state.counters["polls_answered"] = (double) instrument.getRequestCount();
}
} // namespace

// The argument: 0 unpinned, 2 held to two processors. Each unpinned case runs
// before its pinned one, which compares with it.
BENCHMARK (bareEchoOverPseudoTerminal)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (sequentialGetsOverPseudoTerminal)
    ->Arg (0)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
BENCHMARK (sequentialGetsOverLoopback)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (bulkPushOverPseudoTerminal)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (bulkPullOverPseudoTerminal)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (idleConnectedLinkOverPseudoTerminal)
    ->Arg (0)
    ->Arg (2)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->UseRealTime();
