// The second-generation file system over the serial transport and a
// pseudo-terminal to the simulated instrument: a 64 KiB file written and read
// through the file commands (open, data, close) in bytes per second, and the
// listing of a folder of 1,000 files, its time and its time per round trip
// against a single GET's round trip measured in the same run.

#include "device/protocol/PavonaComm.h"
#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TestComm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

namespace
{
constexpr int fileBytes = 64 * 1024;
constexpr int listedFiles = 1000;
// Goes both into the system info the simulated instrument reports and into the bulk endpoint, so
// the two ends agree on the transfer size.
constexpr int instrumentPayload = 1024;

class BenchPavonaComm : public PavonaComm
{
public:
    // The threads stop while the whole object still exists; the base class's members are destroyed
    // only after this body.
    ~BenchPavonaComm() override { stopCommsThreads(); }

    // Returns false when the connected state is not reached within 10 seconds or the link does not
    // become idle afterwards. Both poll timers are stopped in either case.
    bool connectOverSerial (const juce::String& path)
    {
        serialComm.setPortPath (path);
        setDeviceDetectionState (DeviceDetectionState::waitingForOpenToComplete);
        serialComm.open();
        const bool connected =
            TestComm::waitFor ([this] { return getDeviceDetectionState() == DeviceDetectionState::connected; }, 10000);
        // Only the benchmark's own traffic on the wire.
        highPriorityPollTimer.stopTimer();
        lowPriorityPollTimer.stopTimer();
        // A poll queued before its timer stopped may still be under way, so the link is drained
        // before anything is timed.
        return connected && waitUntilIdle();
    }

    /** Spins (in 20 us steps) until nothing is queued or in flight: the same
        close watch for a single GET and for a whole transfer, so that their
        times compare. */
    bool waitUntilIdle()
    {
        // The minute covers the whole wait, not one request: a transfer still progressing after 60
        // seconds also gives false.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (getBulkQueueSize() != 0 || getSendQueueSize() != 0 || isSendBusy())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
        return true;
    }

    // queueFileRead() takes no path, so the destination has to be in the device properties before
    // a read is queued.
    void setReadTarget (const juce::File& file)
    {
        pavonaDeviceProperties.valueTree.setProperty (LumoDeviceProperties::FileReadSetLocalFilePropertyId,
                                                      file.getFullPathName(), nullptr);
    }
};

// Both ends of the link in one object. The constructor prepares the instrument's files and
// answers; connect() must succeed before comm is used.
struct FileSystemLink
{
    FileSystemLink()
    {
        instrument.setSystemInfo (1, 0, 0, (uint16_t) instrumentPayload);
        instrument.setRepeatAnswersToResends (true);
        // Answers the GET that medianGetMs queues with the same 7 and 1. The value itself is not
        // checked.
        instrument.setGetValue (7, 1, { 42 });
        files.addFolder ("/Songs/Bench");
        // The listing needs names, not contents, so each file holds one byte, the low byte of its
        // index: file 256 holds 0 and file 999 holds 231.
        for (int i = 0; i < listedFiles; ++i)
            files.addFile ("/Songs/Bench", "song_" + std::to_string (i) + ".nuvrasong", { (uint8_t) i });
    }

    bool connect()
    {
        if (! instrument.isReady())
            return false;
        comm.init (trees.persistent, trees.runtime);
        return comm.connectOverSerial (instrument.getPortPath());
    }

    // The order of these members matters: bulk is built on instrument, and files on both.
    // Destruction runs backwards, so comm stops its threads while the trees and the instrument
    // still exist.
    TestDeviceTrees trees;
    SimulatedSerialInstrument instrument;
    SimulatedBulkEndpoint bulk { instrument, instrumentPayload };
    SimulatedFileSystem files { instrument, bulk };
    BenchPavonaComm comm;
};

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Each iteration times a write, a read and a listing on one connection, with the GET baseline
// before the listing. A failed step marks the run as an error and returns before any counter is
// set.
void pavonaFileSystemOverPseudoTerminal (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the link and its timers.
    juce::ScopedJuceInitialiser_GUI juce;
    FileSystemLink link;
    if (! link.connect())
    {
        state.SkipWithError ("the link did not connect");
        return;
    }
    auto& comm = link.comm;

    std::vector<juce::uint8> content ((size_t) fileBytes);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (juce::uint8) (i * 131 + 7);
    const auto local = juce::File::createTempFile ("bench-read");
    comm.setReadTarget (local);

    const PavonaComm::StringFields file { { "/Songs", PavonaComm::stringFieldWidth },
                                          { "bench.nuvrasong", PavonaComm::stringFieldWidth } };
    double writeSeconds = 0, readSeconds = 0, listingMs = 0;
    size_t roundTrips = 0;
    int runs = 0;
    std::vector<double> ratios, getMedians;

    // The median of GET round trips taken right before a listing: its
    // baseline, so that a change in the machine's load hits both alike.
    const auto medianGetMs = [&comm]() -> double
    {
        std::vector<double> gets;
        for (int i = 0; i < 100; ++i)
        {
            const auto start = nowMs();
            comm.queueGetCommand ("benchmarkGet", 7, 1, {}, nullptr, nullptr);
            if (! comm.waitUntilIdle())
                return -1;
            gets.push_back (nowMs() - start);
        }
        // Of 100 samples this places the one with index 50, the upper of the two middle values.
        // Only that position is sorted, which is enough for a median.
        std::nth_element (gets.begin(), gets.begin() + (long) gets.size() / 2, gets.end());
        return gets[gets.size() / 2];
    };

    for (auto _ : state)
    {
        auto start = nowMs();
        comm.queueFileSetOperation (file, PavonaComm::kFileOpenForWrite, nullptr);
        comm.queueFileWrite (content);
        comm.queueFileSetOperation ({}, PavonaComm::kFileClose, nullptr);
        // An idle link only shows that nothing is pending, so the instrument's copy is compared as
        // well. The comparison falls within the timed span.
        if (! comm.waitUntilIdle() || link.files.getFile ("/Songs", "bench.nuvrasong") != content)
        {
            state.SkipWithError ("the write did not finish");
            return;
        }
        writeSeconds += (nowMs() - start) / 1000.0;

        // Without this, the previous iteration's file would already have the expected size and a
        // read that wrote nothing would pass.
        local.deleteFile();
        start = nowMs();
        comm.queueFileSetOperation (file, PavonaComm::kFileOpenForRead, nullptr);
        comm.queueFileRead();
        comm.queueFileSetOperation ({}, PavonaComm::kFileClose, nullptr);
        if (! comm.waitUntilIdle() || local.getSize() != fileBytes)
        {
            state.SkipWithError ("the read did not finish");
            return;
        }
        readSeconds += (nowMs() - start) / 1000.0;

        const auto getMs = medianGetMs();
        if (getMs < 0)
        {
            state.SkipWithError ("a GET got no answer");
            return;
        }
        // Taken after the GETs, so the difference below counts the listing's requests alone.
        const auto before = link.instrument.getDistinctRequests().size();
        start = nowMs();
        comm.queueFileListDirectory ("/Songs/Bench");
        if (! comm.waitUntilIdle())
        {
            state.SkipWithError ("the listing did not finish");
            return;
        }
        const auto ms = nowMs() - start;
        const auto trips = link.instrument.getDistinctRequests().size() - before;
        listingMs += ms;
        roundTrips += trips;
        getMedians.push_back (getMs);
        // For example, a listing of 60 ms in 100 round trips takes 0.6 ms per trip; against a GET
        // of 0.5 ms the ratio is 1.2.
        ratios.push_back (ms / (double) trips / getMs);
        ++runs;
    }
    local.deleteFile();

    // Takes a copy because nth_element reorders its input. With five iterations it returns the
    // third smallest value.
    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["write_bytes_per_s"] = fileBytes * runs / writeSeconds;
    state.counters["read_bytes_per_s"] = fileBytes * runs / readSeconds;
    state.counters["listing_1000_files_ms"] = listingMs / runs;
    state.counters["listing_round_trips"] = (double) roundTrips / runs;
    // Total time over total trips, so one delayed listing counts in full here, while the medians
    // below largely ignore it.
    state.counters["listing_ms_per_round_trip"] = listingMs / (double) roundTrips;
    state.counters["get_round_trip_ms"] = median (getMedians);
    state.counters["round_trip_ratio"] = median (ratios);
}
} // namespace

// Real time is needed because the benchmark's thread mostly sleeps while the link works. The
// reported time spans a whole iteration, GETs included; the counters hold the separate figures.
BENCHMARK (pavonaFileSystemOverPseudoTerminal)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
