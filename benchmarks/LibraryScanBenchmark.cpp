// A preset library of realistic files (default presets of the four parts
// with packed modifiers and seekers, tags and a description), generated into
// a temporary folder: the time to list, read, CRC-16, parse and sort them into
// the preset library, against merely reading the same files' bytes, in the
// same run. The reading, checksumming and parsing run on the worker pool; the
// benchmark thread is the message thread and only receives the batches.
// Beside it: the listing of the folders alone (part of the scan), and the
// time to build every preset's whole tree afterwards, which the library
// defers to each preset's first use (activation, export, a transfer).

#include "content/library/PresetManager.h"
#include "foundation/FileNames.h"
#include "support/MessageLoopWait.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
struct GeneratedLibrary
{
    juce::File root;
    std::vector<juce::File> files;
    juce::int64 bytes = 0;

    explicit GeneratedLibrary (int count)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("lumo2-library-bench-" + juce::String (count) + "-" +
                                  juce::String (juce::Time::currentTimeMillis()));
        juce::Random random (count);
        for (int i = 0; i < count; ++i)
        {
            const auto part = (LumoMode::ModeId) (i % 4);
            PresetEntry preset (part);
            const juce::Uuid uuid;
            const auto name = "Preset " + juce::String (random.nextInt (100000));
            preset.setValue (name, MediaEntry::nameId, true);
            preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
            preset.setValue (juce::String ("A preset made for the benchmark, with a sentence of text."),
                             MediaEntry::descriptionId, true);
            preset.setTagList ({ "bench", "warm", "pad" });
            auto modifiers = preset.valueTree.getChildWithName ("ModifierList");
            for (int m = 0; m < 4; ++m)
            {
                std::vector<juce::uint8> record (177);
                for (auto& b : record)
                    b = (juce::uint8) random.nextInt (256);
                modifiers.appendChild (juce::ValueTree ("ModifierEntry")
                                           .setProperty ("chainIndex", m, nullptr)
                                           .setProperty ("modifierData",
                                                         juce::Base64::toBase64 (record.data(), record.size()), nullptr),
                                       nullptr);
            }
            auto seekers = preset.valueTree.getChildWithName ("SeekerList");
            for (int k = 0; k < 6; ++k)
                seekers.addChild (juce::ValueTree ("SeekerEntry")
                                      .setProperty ("seekerData", "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==", nullptr),
                                  0, nullptr);
            const auto file = root.getChildFile ("Presets").getChildFile (LumoMode::getShortName (part))
                                  .getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
            preset.saveToDisk (file);
            files.push_back (file);
            bytes += file.getSize();
        }
    }

    ~GeneratedLibrary() { root.deleteRecursively(); }
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Reads every file whole with the scan's own reading (one buffer reused
    from file to file), on the calling thread. */
double readBytes (const GeneratedLibrary& library)
{
    const auto start = std::chrono::steady_clock::now();
    size_t total = 0;
    juce::MemoryBlock block;
    for (const auto& file : library.files)
        if (MediaManager::readFileBytes (file, block))
            total += block.getSize();
    benchmark::DoNotOptimize (total);
    return secondsSince (start);
}

int librarySize (const PresetLibrary& library)
{
    int n = 0;
    for (const auto& list : library.valueTree)
        n += list.getNumChildren();
    return n;
}

struct Pass
{
    double scan = -1.0;
    double listing = 0.0;
    /** Every preset of the library used once, as activating it would. */
    double firstUse = 0.0;
};

/** Lists the folders, then hands the set to a fresh preset manager and waits
    until every file is in the index and the library (its last batch sorts
    the lists before it returns). */
Pass scanIntoLibrary (const GeneratedLibrary& library, juce::ThreadPool& pool)
{
    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations index (MediaLocations::PresetLocationsId);
    index.wrapOrCreate (persistent);
    PresetManager manager (pool, persistent, runtime);
    const int expected = (int) library.files.size();

    const auto start = std::chrono::steady_clock::now();
    DirectoryContentMonitor::FileSearchJob listing (library.root, PresetEntry::fileExtension);
    DirectoryContentMonitor::FileSet found;
    listing.getAllUsableFiles (library.root, found);
    const auto listed = secondsSince (start);
    manager.scanForAndRemoveNonexistentFiles();
    manager.addFiles (found);
    MessageLoopWait::until ([&] { return librarySize (manager.library) == expected; }, 600000);
    Pass pass;
    pass.scan = secondsSince (start);
    pass.listing = listed;
    if (index.valueTree.getNumChildren() != expected || librarySize (manager.library) != expected)
        return {};

    int built = 0;
    const auto useStart = std::chrono::steady_clock::now();
    for (const auto& list : manager.library.valueTree)
        for (const auto& preset : list)
            built += PresetEntry (preset).getSynthOrKitPatch().isValid() ? 1 : 0;
    pass.firstUse = secondsSince (useStart);
    if (built != expected)
        return {};
    return pass;
}

void presetLibraryScan (benchmark::State& state)
{
    const int count = (int) state.range (0);
    GeneratedLibrary library (count);
    juce::ThreadPool pool (2);
    double read = 0, scan = 0, listing = 0, firstUse = 0;
    for (auto _ : state)
    {
        const double r = readBytes (library);
        const auto pass = scanIntoLibrary (library, pool);
        if (pass.scan < 0)
        {
            state.SkipWithError ("the library did not receive every file");
            return;
        }
        read += r;
        scan += pass.scan;
        listing += pass.listing;
        firstUse += pass.firstUse;
        state.SetIterationTime (pass.scan);
    }
    const auto runs = (double) state.iterations();
    state.counters["files"] = count;
    state.counters["kB_per_file"] = (double) library.bytes / 1024.0 / count;
    state.counters["read_ms"] = 1000.0 * read / runs;
    state.counters["scan_ms"] = 1000.0 * scan / runs;
    state.counters["scan_us_per_file"] = 1.0e6 * scan / runs / count;
    state.counters["ratio_scan_to_read"] = scan / read;
    state.counters["ratio_listing_to_read"] = listing / read;
    state.counters["ratio_first_use_of_all_to_read"] = firstUse / read;
}
} // namespace

BENCHMARK (presetLibraryScan)->Arg (1000)->Arg (5000)->Arg (20000)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
