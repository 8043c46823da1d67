// A preset library of realistic files (default presets of the four parts
// with packed modifiers and seekers, tags and a description), generated into
// a temporary folder: the time to list, read, CRC-16, parse and sort them into
// the preset library, against merely reading the same files' bytes, in the
// same run. The reading, checksumming and parsing run on the worker pool; the
// benchmark thread is the message thread and only receives the batches.
// Beside it: the listing of the folders alone (part of the scan), and the
// time to build every preset's whole tree afterwards, which the library
// defers to each preset's first use (activation, export, a transfer).
// And packs of presets whose every file brings names no other file uses, each
// scanned against an ordinary library of as many bytes in the same run, with
// the longest the message thread was kept away meanwhile.

#include "content/library/PresetManager.h"
#include "foundation/FileNames.h"
#include "support/MessageLoopWait.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
/** One preset of the kind the generated libraries hold, saved to the file. */
void writeOrdinaryPreset (const juce::File& folder, juce::Random& random, int i, std::vector<juce::File>& files,
                          juce::int64& bytes)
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
        modifiers.appendChild (
            juce::ValueTree ("ModifierEntry")
                .setProperty ("chainIndex", m, nullptr)
                .setProperty ("modifierData", juce::Base64::toBase64 (record.data(), record.size()), nullptr),
            nullptr);
    }
    auto seekers = preset.valueTree.getChildWithName ("SeekerList");
    for (int k = 0; k < 6; ++k)
        seekers.addChild (juce::ValueTree ("SeekerEntry")
                              .setProperty ("seekerData", "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==", nullptr),
                          0, nullptr);
    const auto file = folder.getChildFile ("Presets")
                          .getChildFile (LumoMode::getShortName (part))
                          .getChildFile (makeFileNameWithUUID (name, PresetEntry::fileExtension, 255, uuid));
    preset.saveToDisk (file);
    files.push_back (file);
    bytes += file.getSize();
}

juce::File freshFolder (const juce::String& kind)
{
    static int made = 0;
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("lumo2-library-bench-" + kind + "-" + juce::String (++made) + "-" +
                       juce::String (juce::Time::currentTimeMillis()));
}

struct GeneratedLibrary
{
    juce::File root;
    std::vector<juce::File> files;
    juce::int64 bytes = 0;

    /** count ordinary presets, or at least minimumBytes of them when given. */
    explicit GeneratedLibrary (int count, juce::int64 minimumBytes = 0)
    {
        root = freshFolder (juce::String (count));
        juce::Random random (count);
        for (int i = 0; i < count || bytes < minimumBytes; ++i)
            writeOrdinaryPreset (root, random, i, files, bytes);
    }

    GeneratedLibrary() = default;
    ~GeneratedLibrary() { root.deleteRecursively(); }
};

/** A folder of crafted presets beside one ordinary preset: each crafted file
    an ordinary preset's root with names of its own that no other file uses,
    as elements inside the root (the root's attributes alone around them) or
    as attributes of the root (the whole preset after them). */
struct NamesPack : GeneratedLibrary
{
    enum Where
    {
        elements,
        rootAttributes
    };

    /** commented: a comment in each crafted file, which the scan's reader
        skips as the framework's reader does. */
    NamesPack (int count, int namesPerFile, Where where, bool commented)
    {
        root = freshFolder ("names");
        juce::Random random (namesPerFile);
        writeOrdinaryPreset (root, random, 3, files, bytes);
        juce::MemoryBlock templateBytes;
        files.back().loadFileAsData (templateBytes);
        const auto text = templateBytes.toString();
        const auto uuidText =
            text.fromFirstOccurrenceOf ("uuid=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto rootEnd = text.indexOf (text.indexOf ("<PresetEntry"), ">");
        const auto folder = files.back().getParentDirectory();
        const juce::String comment (commented ? "<!-- crafted -->" : "");
        for (int i = 0; i < count; ++i)
        {
            juce::MemoryOutputStream names;
            for (int n = 0; n < namesPerFile; ++n)
            {
                char name[13] {};
                for (int c = 0; c < 12; ++c)
                    name[c] = (char) ('a' + random.nextInt (26));
                if (where == elements)
                    names << "\r\n  <" << name << "/>";
                else
                    names << " " << name << "=\"1\"";
            }
            const juce::Uuid uuid;
            // Elements go into a root of its own attributes alone, so that
            // the file's names are the root's and the crafted ones.
            const auto crafted =
                (where == elements
                     ? text.substring (0, rootEnd + 1) + names.toString() + comment + "\r\n</PresetEntry>\r\n"
                     : text.substring (0, rootEnd) + names.toString() + ">" + comment + text.substring (rootEnd + 1))
                    .replace (uuidText, uuid.toString());
            const auto file = folder.getChildFile (
                makeFileNameWithUUID ("Names " + juce::String (i), PresetEntry::fileExtension, 255, uuid));
            file.replaceWithText (crafted, false, false, nullptr);
            files.push_back (file);
            bytes += file.getSize();
        }
    }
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

/** A preset manager that tells when its pass has ended (its library sorted). */
struct WatchedPresetManager : PresetManager
{
    using PresetManager::PresetManager;
    void sortLibrary() override
    {
        PresetManager::sortLibrary();
        ++sorts;
    }
    int sorts = 0;
};

struct PackPass
{
    double seconds = -1.0;
    /** The longest the message thread was away between two looks of the wait. */
    double longestTurnMs = 0.0;
    int listed = 0;
};

/** The whole preset scan of the files, from the set handed over to the end
    of the pass, on a fresh manager; the names the last pass left unused are
    collected first, so that every pass starts from the same name pool. */
PackPass scanPack (const GeneratedLibrary& library, juce::ThreadPool& pool, int timeoutMs)
{
    juce::StringPool::getGlobalPool().garbageCollect();
    juce::ValueTree persistent ("PavonaType"), runtime ("PavonaType");
    MediaLocations index (MediaLocations::PresetLocationsId);
    index.wrapOrCreate (persistent);
    WatchedPresetManager manager (pool, persistent, runtime);
    DirectoryContentMonitor::FileSet found (library.files.begin(), library.files.end());

    PackPass pass;
    const auto start = std::chrono::steady_clock::now();
    manager.scanForAndRemoveNonexistentFiles();
    manager.addFiles (found);
    auto lastLook = start;
    const bool ended = MessageLoopWait::until (
        [&]
        {
            const auto now = std::chrono::steady_clock::now();
            pass.longestTurnMs =
                std::max (pass.longestTurnMs, std::chrono::duration<double, std::milli> (now - lastLook).count());
            lastLook = now;
            return manager.sorts > 0;
        },
        timeoutMs);
    if (! ended)
        return pass;
    pass.seconds = secondsSince (start);
    pass.listed = librarySize (manager.library);
    return pass;
}

/** A pack of presets whose names no other file uses (state.range: files,
    names per file, 0 for elements or 1 for root attributes, whether the
    files are refused, whether each holds a comment), beside one ordinary preset, against an ordinary
    library of as many bytes, scanned in the same run: a scan linear in the
    bytes it reads keeps the ratio near 1 whatever the names. */
void presetLibraryScanOfNames (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const int names = (int) state.range (1);
    const auto where = state.range (2) == 0 ? NamesPack::elements : NamesPack::rootAttributes;
    const bool refused = state.range (3) != 0;
    const NamesPack pack (count, names, where, state.range (4) != 0);
    const GeneratedLibrary ordinary (1, pack.bytes);
    juce::ThreadPool pool (2);
    // Long enough for the ordinary library many times over.
    constexpr int timeoutMs = 120000;
    double craftedSeconds = 0, ordinarySeconds = 0, longestTurnMs = 0;
    for (auto _ : state)
    {
        const auto plain = scanPack (ordinary, pool, timeoutMs);
        const auto crafted = scanPack (pack, pool, timeoutMs);
        if (plain.seconds < 0 || plain.listed != (int) ordinary.files.size())
        {
            state.SkipWithError ("the ordinary library was not scanned");
            return;
        }
        if (crafted.seconds < 0)
        {
            state.counters["ratio_to_ordinary_at_least"] = timeoutMs / 1000.0 / plain.seconds;
            state.SkipWithError ("the pack's scan did not end in time");
            return;
        }
        if (crafted.listed != (refused ? 1 : count + 1))
        {
            state.SkipWithError ("the pack's presets were not listed as expected");
            return;
        }
        craftedSeconds += crafted.seconds;
        ordinarySeconds += plain.seconds;
        longestTurnMs = std::max (longestTurnMs, crafted.longestTurnMs);
        state.SetIterationTime (crafted.seconds);
    }
    const auto runs = (double) state.iterations();
    state.counters["files"] = count + 1;
    state.counters["MB"] = (double) pack.bytes / 1.0e6;
    state.counters["ordinary_files"] = (double) ordinary.files.size();
    state.counters["pack_scan_ms"] = 1000.0 * craftedSeconds / runs;
    state.counters["ordinary_scan_ms"] = 1000.0 * ordinarySeconds / runs;
    state.counters["ratio_to_ordinary"] = craftedSeconds / ordinarySeconds;
    state.counters["longest_message_turn_ms"] = longestTurnMs;
}
} // namespace

BENCHMARK (presetLibraryScan)
    ->Arg (1000)
    ->Arg (5000)
    ->Arg (20000)
    ->Iterations (3)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
// Files x names per file x (elements 0, root attributes 1) x refused x commented.
// A comment must not take a file to the framework's reader, which inserts each
// name it reads into its pool (and the collection takes each out), at a cost
// that grows with what the pool holds already.
BENCHMARK (presetLibraryScanOfNames)
    ->Args ({ 300, 4000, 0, 1, 0 })
    ->Args ({ 300, 1000, 0, 0, 0 })
    ->Args ({ 2000, 1000, 0, 0, 0 })
    ->Args ({ 2000, 500, 1, 0, 0 })
    ->Args ({ 2000, 500, 1, 0, 1 })
    ->Args ({ 300, 4000, 0, 1, 1 })
    ->Args ({ 2000, 1000, 0, 0, 1 })
    ->Iterations (2)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
