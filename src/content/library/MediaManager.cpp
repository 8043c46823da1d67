#include "content/library/MediaManager.h"

#include "content/library/MediaEntry.h"
#include "content/library/XmlTreeReader.h"
#include "foundation/Crc16Step.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/URLHelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>

MediaManager::MediaManager (juce::ThreadPool& pool, const juce::String& ext, const juce::Identifier& locationsKind,
                            const juce::ValueTree& persistentDeviceTree)
    : threadPool (pool), extension (ext)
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

void MediaManager::scanForAndRemoveNonexistentFiles()
{
    removeOldLibraryEntries();

    auto& index = locations->valueTree;
    for (int e = index.getNumChildren(); --e >= 0;)
    {
        auto entry = index.getChild (e);
        for (int l = entry.getNumChildren(); --l >= 0;)
        {
            const auto urlText = entry.getChild (l).getProperty (MediaLocations::urlId).toString();
            if (URLHelpers::getScheme (urlText) != URLHelpers::localScheme)
                continue;
            const auto file = juce::URL (urlText).getLocalFile();
            if (file.getFullPathName().isEmpty() || ! file.exists())
                entry.removeChild (l, nullptr);
        }
        if (entry.getNumChildren() == 0)
            index.removeChild (e, nullptr);
    }
}

juce::uint16 MediaManager::computeFileCrc (const juce::File& file)
{
    if (file.getFileExtension() == ".wav")
        return 0;
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return 0;
    return Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

/** What one scan job keeps from file to file: the reader with the names it
    has seen, the buffer the files are read into, and the URLs of the folders
    the files came from. */
struct MediaManager::ScanJob
{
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
            return length > 0 && textLength > length + 1 && text[length] == separator
                   && std::memcmp (text, folderPath.toRawUTF8(), length) == 0
                   && std::strchr (text + length + 1, separator) == nullptr;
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
    ScanJob job;
    return scanFile (file, job);
}

bool MediaManager::readFileBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    const auto size = in.getTotalLength();
    if (size < 0 || size >= std::numeric_limits<int>::max())
        return false;
    // One byte more than the file holds: reading it tells a file that grew.
    bytes.setSize ((size_t) size + 1, false);
    if (in.read (bytes.getData(), (int) size + 1) != (int) size)
        return false;
    bytes.setSize ((size_t) size, false);
    return true;
}

MediaManager::ScannedFile MediaManager::scanFile (const juce::File& file, ScanJob& job) const
{
    ScannedFile scanned;
    scanned.file = file;
    scanned.uuid = getUUIDFromFileName (file.getFullPathName());
    if (scanned.uuid.isNull())
        return scanned;
    scanned.url = job.urlOf (file);
    // Sample files are never read: their CRC is 0.
    if (file.getFileExtension() == ".wav")
        return scanned;

    // A file gone or unreadable keeps CRC 0 and no tree. A deferred tree
    // keeps the bytes it was read from: they are read into a block of their
    // own, which the tree takes over.
    const bool defers = parsesFiles() && defersContent();
    juce::MemoryBlock own;
    auto& bytes = defers ? own : job.bytes;
    if (! readFileBytes (file, bytes))
        return scanned;
    scanned.crc = Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    if (defers)
        scanned.tree = MediaEntry::readDeferred (job.reader, std::move (own));
    else if (parsesFiles())
        scanned.tree = job.reader.read (bytes);
    return scanned;
}

/** One pass over a set of files, shared by its scan jobs. */
struct MediaManager::Pass
{
    Pass (const DirectoryContentMonitor::FileSet& set, juce::uint64 g) : files (set.begin(), set.end()), generation (g)
    {
    }

    const std::vector<juce::File> files;
    const juce::uint64 generation;
    /** The next batch a job takes. */
    std::atomic<size_t> next { 0 };
};

void MediaManager::addFiles (const DirectoryContentMonitor::FileSet& files)
{
    if (cancelled)
        return;
    const auto generation = ++latestGeneration;
    filesToApply = files.size();
    nextBatch = 0;
    earlyBatches.clear();
    if (files.empty())
    {
        sortLibrary();
        return;
    }

    auto pass = std::make_shared<Pass> (files, generation);
    const auto batches = (files.size() + (size_t) batchSize - 1) / (size_t) batchSize;
    const auto jobs = std::min ((size_t) scanJobs, batches);
    for (size_t j = 0; j < jobs; ++j)
    {
        {
            std::lock_guard<std::mutex> guard (scanLock);
            ++runningScans;
        }
        threadPool.addJob (
            [this, pass]
            {
                runScan (*pass);
                std::lock_guard<std::mutex> guard (scanLock);
                --runningScans;
                scansDone.notify_all();
            });
    }
}

bool MediaManager::isStale (juce::uint64 generation) const
{
    return cancelled || generation != latestGeneration;
}

void MediaManager::runScan (Pass& pass)
{
    ScanJob job;
    const auto count = pass.files.size();
    for (;;)
    {
        const auto index = pass.next++;
        const auto begin = index * (size_t) batchSize;
        if (begin >= count)
            return;
        const auto end = std::min (count, begin + (size_t) batchSize);

        std::vector<ScannedFile> batch;
        batch.reserve (end - begin);
        for (size_t i = begin; i < end; ++i)
        {
            // A newer set of files makes this pass pointless: the next pass
            // carries every file again.
            if (isStale (pass.generation))
                return;
            batch.push_back (scanFile (pass.files[i], job));
        }
        poster.post ([this, index, b = std::move (batch), generation = pass.generation]() mutable
                     { receiveBatch (index, b, generation); });
    }
}

void MediaManager::receiveBatch (size_t batchIndex, std::vector<ScannedFile>& batch, juce::uint64 generation)
{
    if (isStale (generation))
        return;

    // Batches are applied in the order of the files, whichever job read
    // them first, so that of two files of one UUID the later one wins as it
    // always has.
    if (batchIndex != nextBatch)
    {
        earlyBatches.emplace (batchIndex, std::move (batch));
        return;
    }
    applyBatch (batch);
    ++nextBatch;
    for (auto early = earlyBatches.find (nextBatch); early != earlyBatches.end();
         early = earlyBatches.find (nextBatch))
    {
        const auto ready = std::move (early->second);
        earlyBatches.erase (early);
        applyBatch (ready);
        ++nextBatch;
    }
}

void MediaManager::applyBatch (const std::vector<ScannedFile>& batch)
{
    std::vector<MediaLocations::Record> records;
    records.reserve (batch.size());
    for (const auto& scanned : batch)
    {
        if (scanned.uuid.isNull())
        {
            DebugLog ("MediaManager.cpp", "Attempting to add " + scanned.file.getFullPathName() +
                                              ", which has no UUID, to the " + getMediaEntryId().toString() +
                                              " locations");
            continue;
        }
        records.push_back ({ scanned.uuid, scanned.url, scanned.crc });
    }
    locations->addOrUpdateEntries (records);

    for (const auto& scanned : batch)
        if (! scanned.uuid.isNull())
            addScannedToLibrary (scanned);

    // The library is sorted once per pass, after its last batch.
    filesToApply -= std::min (filesToApply, batch.size());
    if (filesToApply == 0)
        sortLibrary();
}

void MediaManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree.getType() == getMediaEntryId() && id == MediaEntry::nameId)
        sortLibrary();
}
