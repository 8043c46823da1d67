#include "content/library/MediaManager.h"

#include "content/library/MediaEntry.h"
#include "content/library/UuidIndex.h"
#include "content/library/XmlTreeReader.h"
#include "foundation/Crc16Step.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/URLHelpers.h"
#include "platform/RegularFileInputStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_set>

#include <sys/stat.h>

// The types the members hold, complete before the constructor.

/** A record the check for gone files looks at: kept on the message thread. */
struct MediaManager::CheckedRecord
{
    juce::ValueTree node;
    juce::ValueTree parent;
    /** A location of the index, else a library record. */
    bool isLocation = false;
};

/** What the worker of a check for gone files gets: texts only. */
struct MediaManager::FileCheck
{
    std::vector<juce::String> urls;
    /** Per URL: a location of the index (the file or folder must exist),
        else a library record (the file must exist). */
    std::vector<bool> isLocation;
    juce::uint64 generation = 0;
};

/** What applying a file recorded, and what the file looked like when read. */
struct MediaManager::KnownFile
{
    FileStamp stamp;
    /** The UUID of the file's name and its URL as the index records them;
        empty for a file without a UUID, which the index does not hold. */
    juce::String uuidText, urlText;
    juce::uint16 crc = 0;
    /** The UUID of the library record made from the file; empty when the
        library took none. */
    juce::String recordUuidText;
};

/** What planning a pass found: the files applied before that are no longer
    in the set (with whether they still exist), those it reads again, and how
    many batches the new and changed files make. */
struct MediaManager::Plan
{
    juce::uint64 generation = 0;
    struct Removed
    {
        juce::File file;
        KnownFile known;
        bool exists = false;
    };
    std::vector<Removed> removed;
    /** The files applied before that the pass reads again. */
    std::vector<juce::File> rereads;
    size_t batches = 0;
};

/** Files one pass reads, shared by its scan jobs. */
struct MediaManager::Reading
{
    std::vector<juce::File> files;
    juce::uint64 generation = 0;
    /** The place of its first batch among the pass's batches. */
    size_t firstBatch = 0;
    /** The next batch a job takes. */
    std::atomic<size_t> next { 0 };
};

namespace
{
size_t batchesOf (size_t files)
{
    return (files + (size_t) MediaManager::batchSize - 1) / (size_t) MediaManager::batchSize;
}

// Files a slice applies between two looks at the clock: few enough that
// one more group never takes long.
constexpr size_t filesAtOnce = 16;

// A slice takes no new step after this much less than its time: the step
// begun before it ends in time.
constexpr double longestStepMs = 1.0;
} // namespace

MediaManager::MediaManager (juce::ThreadPool& pool, const juce::String& ext, const juce::Identifier& locationsKind,
                            const juce::ValueTree& persistentDeviceTree)
    : sliceClock ([] { return juce::Time::getMillisecondCounterHiRes(); }), known (std::make_shared<KnownFiles>()),
      threadPool (pool), extension (ext)
{
    monitor = std::make_unique<DirectoryContentMonitor> (pool, ext);
    monitor->addListener (this);
    locations = std::make_unique<MediaLocations> (locationsKind);
    locations->wrap (persistentDeviceTree);
}

MediaManager::~MediaManager()
{
    stopScans();
}

void MediaManager::stopScans()
{
    if (monitor != nullptr)
    {
        monitor->removeListener (this);
        monitor.reset();
    }

    // Scans hold this manager; wait until the last one has left. Batches
    // still queued are dropped with the poster.
    cancelled = true;
    std::unique_lock<std::mutex> guard (scanLock);
    scansDone.wait (guard, [this] { return runningScans == 0; });
}

void MediaManager::addLocation (const juce::File& folder)
{
    if (monitor != nullptr)
        monitor->addLocation (folder);
}

void MediaManager::addToLibrary (const juce::File&) {}

bool MediaManager::recordUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc)
{
    locations->addOrUpdateEntry (uuid, url, crc);
    if (url.getScheme() != URLHelpers::localScheme)
        return false;
    addToLibrary (url.getLocalFile());
    return true;
}

void MediaManager::fillPlaceholder (MediaEntry& placeholder, const juce::URL& url, const juce::Uuid& uuid)
{
    fillPlaceholder (placeholder, url.toString (true), uuid.toString());
}

void MediaManager::fillPlaceholder (MediaEntry& placeholder, const juce::String& urlText, const juce::String& uuidText)
{
    placeholder.setValue (urlText, MediaEntry::urlId, true);
    // The name comes from the path: a text with parameters is parsed to drop them.
    const auto path =
        std::strchr (urlText.toRawUTF8(), '?') != nullptr ? juce::URL (urlText).toString (false) : urlText;
    // The file name after the last "/", up to its last "_", found in the
    // bytes of UTF-8 (neither is ever part of another character).
    const auto* text = path.toRawUTF8();
    const auto* slash = std::strrchr (text, '/');
    const auto* nameStart = slash != nullptr ? slash + 1 : text;
    const auto* underscore = std::strrchr (nameStart, '_');
    const auto* nameEnd = underscore != nullptr ? underscore : nameStart + std::strlen (nameStart);
    placeholder.setValue (juce::String::fromUTF8 (nameStart, (int) (nameEnd - nameStart)), MediaEntry::nameId, true);
    placeholder.setValue (uuidText, MediaEntry::uuidId, true);
}

void MediaManager::removeOldLibraryEntries()
{
    for (auto list : getLibraryLists())
    {
        for (int i = list.getNumChildren(); --i >= 0;)
        {
            const auto child = list.getChild (i);
            bool stale = isStaleRecord (child);
            if (! stale)
            {
                const MediaEntry record (child);
                const auto urlText = child.getProperty (MediaEntry::urlId).toString();
                stale = URLHelpers::getScheme (urlText) == URLHelpers::localScheme &&
                        ! record.getLocalFile().existsAsFile();
            }
            if (stale)
                list.removeChild (i, nullptr);
        }
    }
}

void MediaManager::setSliceClock (std::function<double()> clock)
{
    sliceClock = std::move (clock);
}

void MediaManager::addCountedJob (std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard (scanLock);
        ++runningScans;
    }
    threadPool.addJob (
        [this, job = std::move (job)]
        {
            job();
            std::lock_guard<std::mutex> guard (scanLock);
            --runningScans;
            scansDone.notify_all();
        });
}

void MediaManager::scanForAndRemoveNonexistentFiles()
{
    // Once a pass has applied files, the next pass drops the records of
    // those gone since: a record of another file goes at the next start.
    if (cancelled || ! known->empty())
        return;
    // The records are looked at in slices, from handles taken now; a check
    // still out or half applied gives way to this one.
    ++latestCheck;
    checkedRecords.clear();
    for (auto list : getLibraryLists())
        for (const auto& child : list)
            checkedRecords.push_back ({ child, list, false });
    for (const auto& entry : locations->valueTree)
        for (const auto& location : entry)
            checkedRecords.push_back ({ location, entry, true });
    gatheredCheck = std::make_shared<FileCheck>();
    gatheredCheck->generation = latestCheck;
    gone.clear();
    sweptEntries.clear();
    checkStep = checkKept = 0;
    checkPhase = CheckPhase::gathering;
    postSlice();
}

bool MediaManager::stepCheck()
{
    switch (checkPhase)
    {
        case CheckPhase::idle:
        case CheckPhase::waiting:
            return false;

        case CheckPhase::gathering:
            do
            {
                if (checkStep == checkedRecords.size())
                {
                    checkedRecords.resize (checkKept);
                    checkPhase = CheckPhase::waiting;
                    addCountedJob ([this, check = std::move (gatheredCheck)] { runFileCheck (*check); });
                    return true;
                }
                auto& record = checkedRecords[checkStep++];
                if (! record.isLocation && isStaleRecord (record.node))
                {
                    if (record.node.getParent() == record.parent)
                        record.parent.removeChild (record.node, nullptr);
                    continue;
                }
                const auto urlText =
                    record.node.getProperty (record.isLocation ? MediaLocations::urlId : MediaEntry::urlId).toString();
                if (URLHelpers::getScheme (urlText) != URLHelpers::localScheme)
                    continue;
                gatheredCheck->urls.push_back (urlText);
                gatheredCheck->isLocation.push_back (record.isLocation);
                if (checkKept != checkStep - 1)
                    checkedRecords[checkKept] = std::move (record);
                ++checkKept;
            } while (! outOfTime());
            return true;

        case CheckPhase::applying:
            do
            {
                if (checkStep == checkedRecords.size() || checkStep == gone.size())
                {
                    checkedRecords.clear();
                    gone.clear();
                    // Then entries left without locations go, also those
                    // that had none to start with.
                    for (const auto& entry : locations->valueTree)
                        sweptEntries.push_back (entry);
                    checkStep = 0;
                    checkPhase = CheckPhase::sweeping;
                    return true;
                }
                auto& record = checkedRecords[checkStep];
                if (gone[checkStep] && record.node.getParent() == record.parent)
                    record.parent.removeChild (record.node, nullptr);
                ++checkStep;
            } while (! outOfTime());
            return true;

        case CheckPhase::sweeping:
            do
            {
                if (checkStep == sweptEntries.size())
                {
                    sweptEntries.clear();
                    checkPhase = CheckPhase::idle;
                    return true;
                }
                const auto& entry = sweptEntries[checkStep++];
                if (entry.getNumChildren() == 0 && entry.getParent() == locations->valueTree)
                    locations->valueTree.removeChild (entry, nullptr);
            } while (! outOfTime());
            return true;
    }
    return false;
}

void MediaManager::runFileCheck (const FileCheck& check)
{
    std::vector<bool> found (check.urls.size(), false);
    for (size_t i = 0; i < check.urls.size(); ++i)
    {
        if (cancelled)
            return;
        const auto file = juce::URL (check.urls[i]).getLocalFile();
        found[i] = check.isLocation[i] ? file.getFullPathName().isEmpty() || ! file.exists() : ! file.existsAsFile();
    }
    poster.post ([this, generation = check.generation, found = std::move (found)]() mutable
                 { receiveCheck (generation, std::move (found)); });
}

void MediaManager::receiveCheck (juce::uint64 generation, std::vector<bool> answer)
{
    if (cancelled || generation != latestCheck || checkPhase != CheckPhase::waiting)
        return;
    gone = std::move (answer);
    checkStep = 0;
    checkPhase = CheckPhase::applying;
    postSlice();
}

juce::uint16 MediaManager::computeFileCrc (const juce::File& file)
{
    if (file.getFileExtension() == ".wav")
        return 0;
    juce::MemoryBlock bytes;
    if (! readFileBytes (file, bytes))
        return 0;
    return Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

/** What one scan job keeps from file to file: the reader with the names it
    has seen, the buffer the files are read into, and the URLs of the folders
    the files came from. */
struct MediaManager::ScanJob
{
    explicit ScanJob (std::vector<juce::Identifier> listedNames) : reader (std::move (listedNames)) {}

    XmlTreeReader reader;
    juce::MemoryBlock bytes;
    std::vector<std::pair<juce::String, juce::String>> folderUrls;

    /** The file's URL: its folder's with its escaped name appended, as
        juce::URL (file) makes it one path component at a time. */
    juce::URL urlOf (const juce::File& file)
    {
        // Files of one folder come in runs: the last folder is tried first,
        // by its path as the start of the file's (no path made or compared
        // as a String).
        const auto& fullPath = file.getFullPathName();
        const auto* text = fullPath.toRawUTF8();
        const auto textLength = std::strlen (text);
        const auto inFolder = [text, textLength] (const juce::String& folderPath)
        {
            const auto length = (size_t) folderPath.getNumBytesAsUTF8();
            const auto separator = (char) juce::File::getSeparatorChar();
            return length > 0 && textLength > length + 1 && text[length] == separator &&
                   std::memcmp (text, folderPath.toRawUTF8(), length) == 0 &&
                   std::strchr (text + length + 1, separator) == nullptr;
        };
        if (! folderUrls.empty() && inFolder (folderUrls.back().first))
            return juce::URL (folderUrls.back().second + "/" + juce::URL::addEscapeChars (file.getFileName(), false));

        const auto folder = file.getParentDirectory();
        if (folder.isRoot() || folder == file)
            return juce::URL (file);
        const auto& path = folder.getFullPathName();
        auto known = std::find_if (folderUrls.begin(), folderUrls.end(),
                                   [&path] (const auto& entry) { return entry.first == path; });
        if (known == folderUrls.end())
        {
            // A library has a handful of folders; a scan of many keeps the latest.
            if (folderUrls.size() >= 16)
                folderUrls.erase (folderUrls.begin());
            folderUrls.emplace_back (path, juce::URL (folder).toString (false));
            known = folderUrls.end() - 1;
        }
        else if (known != folderUrls.end() - 1)
        {
            std::iter_swap (known, folderUrls.end() - 1);
            known = folderUrls.end() - 1;
        }
        return juce::URL (known->second + "/" + juce::URL::addEscapeChars (file.getFileName(), false));
    }
};

MediaManager::ScannedFile MediaManager::scanFile (const juce::File& file) const
{
    ScanJob job (listedNames());
    return scanFile (file, job);
}

bool MediaManager::readFileBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    return RegularFileInputStream::readWhole (file, bytes, MediaEntry::maxFileBytes);
}

MediaManager::ScannedFile MediaManager::scanFile (const juce::File& file, ScanJob& job) const
{
    ScannedFile scanned;
    scanned.file = file;
    scanned.uuid = getUUIDFromFileName (file.getFullPathName());
    if (scanned.uuid.isNull())
        return scanned;
    scanned.url = job.urlOf (file);
    scanned.stamp = stampOf (file);
    // A pipe (whose open waits for a writer) or a device, or a link to one,
    // is never opened.
    if (scanned.stamp.size >= 0 && ! scanned.stamp.regular)
    {
        scanned.skipped = true;
        return scanned;
    }
    // Sample files are never read: their CRC is 0.
    if (file.getFileExtension() == ".wav")
        return scanned;

    if (parsesFiles() && scanned.stamp.size > MediaEntry::maxFileBytes)
        return scanned; // no tree: listed as a file that does not parse

    // A file gone or unreadable keeps CRC 0 and no tree. A deferred tree
    // keeps the bytes it was read from: they are read into a block of their
    // own, which the tree takes over.
    const bool defers = parsesFiles() && defersContent();
    juce::MemoryBlock own;
    auto& bytes = defers ? own : job.bytes;
    if (! readFileBytes (file, bytes))
    {
        // Read again at the next pass, as if it had changed.
        scanned.stamp.canVouch = false;
        return scanned;
    }
    scanned.crc = Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    if (defers)
        scanned.tree = MediaEntry::readDeferred (job.reader, std::move (own));
    else if (parsesFiles())
        scanned.tree = job.reader.read (bytes);
    return scanned;
}

MediaManager::FileStamp MediaManager::stampOf (const juce::File& file)
{
    FileStamp stamp;
    struct stat info
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;
#if JUCE_MAC
    const auto& modified = info.st_mtimespec;
#else
    const auto& modified = info.st_mtim;
#endif
    stamp.size = (juce::int64) info.st_size;
    stamp.regular = S_ISREG (info.st_mode);
    stamp.modifiedNs = (juce::int64) modified.tv_sec * 1000000000 + (juce::int64) modified.tv_nsec;
    // Nothing is read of another kind of entry: it is looked at again (and
    // logged again) only when it changes.
    if (! stamp.regular)
    {
        stamp.canVouch = true;
        return stamp;
    }
    // A file system stamps writes with a clock that moves in ticks: a write
    // in the tick of the look could leave the size and the time as they
    // were. Only a stamp older than any tick vouches for the contents.
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A date ahead of the clock is as far from any write made now.
    const auto window = (juce::int64) racyWindowMs * 1000000;
    stamp.ahead = stamp.modifiedNs > now;
    stamp.canVouch = stamp.ahead ? stamp.modifiedNs - now >= window : now - stamp.modifiedNs >= window;
    return stamp;
}

void MediaManager::addFiles (const DirectoryContentMonitor::FileSet& files)
{
    if (cancelled)
        return;
    // A newer set of files makes the pass before pointless: what it did not
    // apply differs from what was applied, so this pass reads it.
    progress = Progress();
    progress.generation = ++latestGeneration;
    progress.filesInPass = files.size();
    progress.active = true;
    std::vector<juce::File> list (files.begin(), files.end());
    std::shared_ptr<const KnownFiles> before = known;
    addCountedJob (
        [this, list = std::move (list), before = std::move (before), generation = progress.generation]() mutable
        { runPlan (std::move (list), std::move (before), generation); });
}

bool MediaManager::isStale (juce::uint64 generation) const
{
    return cancelled || generation != latestGeneration;
}

void MediaManager::runPlan (std::vector<juce::File> files, std::shared_ptr<const KnownFiles> before,
                            juce::uint64 generation)
{
    auto plan = std::make_shared<Plan>();
    plan->generation = generation;
    std::vector<juce::File> toRead;
    if (before->empty())
        toRead = std::move (files);
    else
    {
        // A file is as it was when applied while its stamp is the same.
        std::vector<const KnownFile*> seen (files.size(), nullptr);
        std::vector<bool> same (files.size(), false);
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (isStale (generation))
                break;
            const auto found = before->find (files[i]);
            if (found == before->end())
                continue;
            seen[i] = &found->second;
            same[i] = found->second.stamp.vouchesFor (stampOf (files[i]));
        }

        // The UUIDs a change touches: the other files of such a UUID are
        // read again with it, so that the library ends up holding one of
        // them as a pass over every file would leave it.
        std::unordered_set<juce::String, UuidIndex::KeyHash> touched;
        const auto touch = [&touched] (const KnownFile& k)
        {
            for (const auto* text : { &k.uuidText, &k.recordUuidText })
                if (text->isNotEmpty())
                    touched.insert (*text);
        };
        const DirectoryContentMonitor::FileSet inPass (files.begin(), files.end());
        for (const auto& [file, k] : *before)
        {
            if (isStale (generation))
                break;
            if (inPass.find (file) != inPass.end())
                continue;
            plan->removed.push_back ({ file, k, file.exists() });
            touch (k);
        }
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (same[i])
                continue;
            if (seen[i] != nullptr)
                touch (*seen[i]);
            if (const auto uuid = getUUIDFromFileName (files[i].getFullPathName()); ! uuid.isNull())
                touched.insert (uuid.toString());
        }
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (same[i] && ! touched.empty() &&
                (touched.count (seen[i]->uuidText) != 0 || touched.count (seen[i]->recordUuidText) != 0))
                same[i] = false;
            if (same[i])
                continue;
            if (seen[i] != nullptr)
                plan->rereads.push_back (files[i]);
            toRead.push_back (std::move (files[i]));
        }
    }
    // The snapshot goes back to the message thread, which writes the map in
    // place only when no worker holds it.
    poster.post ([held = std::move (before)] {});
    if (isStale (generation))
        return;

    plan->batches = batchesOf (toRead.size());
    poster.post ([this, plan] { receivePlan (plan); });
    if (! toRead.empty())
        startReading (std::move (toRead), generation, 0, true);
}

void MediaManager::startReading (std::vector<juce::File> files, juce::uint64 generation, size_t firstBatch, bool here)
{
    auto reading = std::make_shared<Reading>();
    reading->files = std::move (files);
    reading->generation = generation;
    reading->firstBatch = firstBatch;
    const auto jobs = std::min ((size_t) scanJobs, batchesOf (reading->files.size()));
    for (size_t j = here ? 1 : 0; j < jobs && ! isStale (generation); ++j)
        addCountedJob ([this, reading] { runScan (*reading); });
    if (here)
        runScan (*reading);
}

void MediaManager::runScan (Reading& reading)
{
    ScanJob job (listedNames());
    const auto count = reading.files.size();
    for (;;)
    {
        const auto index = reading.next++;
        const auto begin = index * (size_t) batchSize;
        if (begin >= count)
            return;
        const auto end = std::min (count, begin + (size_t) batchSize);

        std::vector<ScannedFile> batch;
        batch.reserve (end - begin);
        for (size_t i = begin; i < end; ++i)
        {
            // A newer set of files makes this pass pointless: the next pass
            // reads every file this one has not applied.
            if (isStale (reading.generation))
                return;
            batch.push_back (scanFile (reading.files[i], job));
        }
        // Nor is a batch of a pass made pointless meanwhile ranked: a manager
        // going away waits for this job, which then leaves before calling on
        // the subclass being destroyed.
        if (isStale (reading.generation))
            return;
        orderBatch (batch);
        poster.post ([this, index = reading.firstBatch + index, b = std::move (batch),
                      generation = reading.generation]() mutable { receiveBatch (index, b, generation); });
    }
}

void MediaManager::receivePlan (const std::shared_ptr<Plan>& plan)
{
    if (cancelled || ! progress.active || plan->generation != progress.generation)
        return;
    progress.batches = plan->batches;
    progress.plan = plan;
    progress.planned = true;
    postSlice();
}

void MediaManager::receiveBatch (size_t batchIndex, std::vector<ScannedFile>& batch, juce::uint64 generation)
{
    if (isStale (generation) || ! progress.active)
        return;
    progress.ready.emplace (batchIndex, std::move (batch));
    postSlice();
}

void MediaManager::postSlice()
{
    if (slicePosted || cancelled)
        return;
    slicePosted = poster.post (
        [this]
        {
            slicePosted = false;
            runSlice();
        });
}

void MediaManager::runSlice()
{
    // At least one piece of work, then more until the slice is used up; the
    // rest follows in a slice posted behind what came in meanwhile.
    sliceEnd = sliceClock() + sliceMs - longestStepMs;
    for (stepsInSlice = 0; step(); ++stepsInSlice)
    {
        if (outOfTime())
        {
            postSlice();
            return;
        }
    }
}

bool MediaManager::step()
{
    // A pass applies nothing while a check for gone files is out or being
    // applied: the check may drop records of the files the pass adds.
    if (checkPhase != CheckPhase::idle)
        return stepCheck();
    return stepPass();
}

bool MediaManager::stepPass()
{
    if (! progress.active || ! progress.planned)
        return false;

    if (auto* plan = progress.plan.get())
    {
        do
        {
            // The files to read again stop vouching for themselves before
            // anything is dropped: a newer pass that cuts this one short
            // then reads what this one had still to read, the other files
            // of a UUID whose file was dropped among them.
            if (progress.unvouched < plan->rereads.size())
            {
                auto& written = knownForWriting();
                if (const auto k = written.find (plan->rereads[progress.unvouched++]); k != written.end())
                    k->second.stamp.canVouch = false;
                continue;
            }
            if (progress.dropped == plan->removed.size())
            {
                progress.plan.reset();
                return true;
            }
            const auto& removed = plan->removed[progress.dropped++];
            if (! removed.exists)
                dropRecordsOf (removed.file, removed.known);
            knownForWriting().erase (removed.file);
        } while (! outOfTime());
        return true;
    }

    if (progress.nextBatch < progress.batches)
    {
        const auto ready = progress.ready.find (progress.nextBatch);
        if (ready == progress.ready.end())
            return false;
        // Batches go in the order of the files, whichever job read them
        // first, so that of two files of one UUID the later one wins as it
        // always has.
        do
        {
            applyNextFiles (ready->second);
            if (progress.appliedInBatch == ready->second.size())
            {
                progress.ready.erase (ready);
                ++progress.nextBatch;
                progress.appliedInBatch = 0;
                return true;
            }
        } while (! outOfTime());
        return true;
    }

    // Sorting looks at every record: it has a slice of its own.
    if (stepsInSlice > 0)
    {
        sliceEnd = std::numeric_limits<double>::lowest();
        return true;
    }
    progress.active = false;
    finishPass();
    return true;
}

void MediaManager::dropRecordsOf (const juce::File& file, const KnownFile& k)
{
    // What a look at every record would drop of this file's: its location,
    // the entry when that leaves it empty, and the library's record made
    // from it.
    if (k.uuidText.isEmpty())
        return;
    locations->removeLocation (k.uuidText, k.urlText);
    if (k.recordUuidText.isEmpty())
        return;
    if (auto record = findLibraryRecord (file, k.recordUuidText);
        record.isValid() && record.getProperty (MediaEntry::urlId).toString() == k.urlText)
        record.getParent().removeChild (record, nullptr);
}

void MediaManager::applyNextFiles (std::vector<ScannedFile>& batch)
{
    const auto begin = progress.appliedInBatch;
    const auto end = std::min (batch.size(), begin + filesAtOnce);
    std::vector<ScannedFile> files (std::make_move_iterator (batch.begin() + (std::ptrdiff_t) begin),
                                    std::make_move_iterator (batch.begin() + (std::ptrdiff_t) end));
    progress.appliedInBatch = end;
    // Ranked again among themselves, in the order their batch ranked them.
    std::vector<size_t> order (files.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&files] (size_t a, size_t b) { return files[a].rank < files[b].rank; });
    for (size_t rank = 0; rank < order.size(); ++rank)
        files[order[rank]].rank = rank;
    applyFiles (files);
}

void MediaManager::applyFiles (std::vector<ScannedFile>& files)
{
    std::vector<MediaLocations::Record> records;
    records.reserve (files.size());
    for (const auto& scanned : files)
    {
        if (scanned.uuid.isNull())
        {
            DebugLog ("MediaManager.cpp", "Attempting to add " + scanned.file.getFullPathName() +
                                              ", which has no UUID, to the " + getMediaEntryId().toString() +
                                              " locations");
            continue;
        }
        if (scanned.skipped)
        {
            // A library logs it as a file it cannot parse; the others here.
            if (! parsesFiles())
                DebugLog ("MediaManager.cpp", "Attempting to add corrupted file " + scanned.file.getFullPathName() +
                                                  " to the " + extension + " locations");
            continue;
        }
        records.push_back ({ scanned.uuid, scanned.url, scanned.crc });
    }
    locations->addOrUpdateEntries (records);

    addScannedBatchToLibrary (files);

    auto& written = knownForWriting();
    for (auto& scanned : files)
    {
        KnownFile k;
        k.stamp = scanned.stamp;
        k.crc = scanned.crc;
        if (! scanned.uuid.isNull() && ! scanned.skipped)
        {
            k.uuidText = scanned.uuid.toString();
            k.urlText = scanned.url.toString (true);
        }
        // The record's UUID as the record holds it, as the library's lookups
        // take it, when the library holds the record made from the file.
        if (const auto recordUuid = scanned.tree.getProperty (MediaEntry::uuidId).toString();
            recordUuid.isNotEmpty() && k.urlText.isNotEmpty() &&
            findLibraryRecord (scanned.file, recordUuid).getProperty (MediaEntry::urlId).toString() == k.urlText)
            k.recordUuidText = recordUuid;
        written[scanned.file] = std::move (k);
    }
}

MediaManager::KnownFiles& MediaManager::knownForWriting()
{
    // Snapshots are handed out and given back on the message thread only,
    // so the count is exact here: another holder is a worker planning.
    if (known.use_count() > 1)
        known = std::make_shared<KnownFiles> (*known);
    return *known;
}

void MediaManager::finishPass()
{
    sortLibrary();
    DebugLog ("MediaManager.cpp",
              "scanned " + juce::String ((juce::int64) progress.filesInPass) + " " + extension + " files");
}

void MediaManager::addScannedBatchToLibrary (const std::vector<ScannedFile>& batch)
{
    for (const auto& scanned : batch)
        if (! scanned.uuid.isNull())
            addScannedToLibrary (scanned);
}

void MediaManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree.getType() == getMediaEntryId() && id == MediaEntry::nameId)
        sortLibrary();
}
