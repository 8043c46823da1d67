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

/** A record the check for gone files looks at: kept on the message thread.
    Complete before the constructor, which makes the list of them. */
struct MediaManager::CheckedRecord
{
    juce::ValueTree node;
    juce::ValueTree parent;
};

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
    const auto path = std::strchr (urlText.toRawUTF8(), '?') != nullptr ? juce::URL (urlText).toString (false) : urlText;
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
                stale = URLHelpers::getScheme (urlText) == URLHelpers::localScheme
                        && ! record.getLocalFile().existsAsFile();
            }
            if (stale)
                list.removeChild (i, nullptr);
        }
    }
}

/** What the worker of a check for gone files gets: texts only. */
struct MediaManager::FileCheck
{
    std::vector<juce::String> urls;
    /** Per URL: a location of the index (the file or folder must exist),
        else a library record (the file must exist). */
    std::vector<bool> isLocation;
    juce::uint64 generation = 0;
};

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
    if (cancelled)
        return;
    FileCheck check;
    std::vector<CheckedRecord> records;
    const auto add = [&] (const juce::ValueTree& node, const juce::ValueTree& parent, const juce::String& urlText,
                          bool isLocation)
    {
        records.push_back ({ node, parent });
        check.urls.push_back (urlText);
        check.isLocation.push_back (isLocation);
    };
    for (auto list : getLibraryLists())
    {
        for (int i = list.getNumChildren(); --i >= 0;)
        {
            const auto child = list.getChild (i);
            if (isStaleRecord (child))
            {
                list.removeChild (i, nullptr);
                continue;
            }
            const auto urlText = child.getProperty (MediaEntry::urlId).toString();
            if (URLHelpers::getScheme (urlText) == URLHelpers::localScheme)
                add (child, list, urlText, false);
        }
    }
    for (const auto& entry : locations->valueTree)
    {
        for (const auto& location : entry)
        {
            const auto urlText = location.getProperty (MediaLocations::urlId).toString();
            if (URLHelpers::getScheme (urlText) == URLHelpers::localScheme)
                add (location, entry, urlText, true);
        }
    }

    check.generation = ++latestCheck;
    checkedRecords = std::move (records);
    checking = true;
    addCountedJob ([this, check = std::move (check)] { runFileCheck (check); });
}

void MediaManager::runFileCheck (const FileCheck& check)
{
    std::vector<bool> gone (check.urls.size(), false);
    for (size_t i = 0; i < check.urls.size(); ++i)
    {
        if (cancelled)
            return;
        const auto file = juce::URL (check.urls[i]).getLocalFile();
        gone[i] = check.isLocation[i] ? file.getFullPathName().isEmpty() || ! file.exists() : ! file.existsAsFile();
    }
    poster.post ([this, generation = check.generation, gone = std::move (gone)] { applyFileCheck (generation, gone); });
}

void MediaManager::applyFileCheck (juce::uint64 generation, const std::vector<bool>& gone)
{
    if (cancelled || generation != latestCheck)
        return;
    const auto records = std::move (checkedRecords);
    checkedRecords.clear();
    for (size_t i = 0; i < records.size() && i < gone.size(); ++i)
    {
        auto parent = records[i].parent;
        if (gone[i] && records[i].node.getParent() == parent)
            parent.removeChild (records[i].node, nullptr);
    }
    auto& index = locations->valueTree;
    for (int e = index.getNumChildren(); --e >= 0;)
        if (index.getChild (e).getNumChildren() == 0)
            index.removeChild (e, nullptr);

    checking = false;
    applyReadyBatches();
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
    filesToApply = filesInPass = files.size();
    nextBatch = 0;
    earlyBatches.clear();
    if (files.empty())
    {
        finishPass();
        return;
    }

    auto pass = std::make_shared<Pass> (files, generation);
    const auto batches = (files.size() + (size_t) batchSize - 1) / (size_t) batchSize;
    const auto jobs = std::min ((size_t) scanJobs, batches);
    for (size_t j = 0; j < jobs; ++j)
        addCountedJob ([this, pass] { runScan (*pass); });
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
        orderBatch (batch);
        poster.post ([this, index, b = std::move (batch), generation = pass.generation]() mutable
                     { receiveBatch (index, b, generation); });
    }
}

void MediaManager::receiveBatch (size_t batchIndex, std::vector<ScannedFile>& batch, juce::uint64 generation)
{
    if (isStale (generation))
        return;
    earlyBatches.emplace (batchIndex, std::move (batch));
    applyReadyBatches();
}

void MediaManager::applyReadyBatches()
{
    // Batches are applied in the order of the files, whichever job read
    // them first, so that of two files of one UUID the later one wins as it
    // always has; none while a check for gone files is out, which may drop
    // records of the files a batch adds.
    while (! checking)
    {
        const auto ready = earlyBatches.find (nextBatch);
        if (ready == earlyBatches.end())
            return;
        const auto batch = std::move (ready->second);
        earlyBatches.erase (ready);
        applyBatch (batch);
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

    addScannedBatchToLibrary (batch);

    // The library is sorted once per pass, after its last batch.
    filesToApply -= std::min (filesToApply, batch.size());
    if (filesToApply == 0)
        finishPass();
}

void MediaManager::finishPass()
{
    sortLibrary();
    DebugLog ("MediaManager.cpp", "scanned " + juce::String ((juce::int64) filesInPass) + " " + extension + " files");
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
