#include "content/library/MediaManager.h"

#include "content/library/MediaEntry.h"
#include "foundation/Crc16Step.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/URLHelpers.h"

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

MediaManager::ScannedFile MediaManager::scanFile (const juce::File& file) const
{
    ScannedFile scanned;
    scanned.file = file;
    scanned.uuid = getUUIDFromFileName (file.getFullPathName());
    // Sample files are never read: their CRC is 0.
    if (scanned.uuid.isNull() || file.getFileExtension() == ".wav")
        return scanned;

    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return scanned;
    scanned.crc = Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    if (parsesFiles())
        if (const auto xml = MediaEntry::parseXml (bytes))
            scanned.tree = juce::ValueTree::fromXml (*xml);
    return scanned;
}

void MediaManager::addFiles (const DirectoryContentMonitor::FileSet& files)
{
    if (cancelled)
        return;
    const auto generation = ++latestGeneration;
    filesToApply = files.size();
    if (files.empty())
    {
        sortLibrary();
        return;
    }

    auto list = std::make_shared<const std::vector<juce::File>> (files.begin(), files.end());
    const size_t jobs = std::min ((size_t) scanJobs, (list->size() + (size_t) batchSize - 1) / (size_t) batchSize);
    for (size_t j = 0; j < jobs; ++j)
    {
        const size_t begin = list->size() * j / jobs, end = list->size() * (j + 1) / jobs;
        {
            std::lock_guard<std::mutex> guard (scanLock);
            ++runningScans;
        }
        threadPool.addJob (
            [this, list, begin, end, generation]
            {
                runScan (*list, begin, end, generation);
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

void MediaManager::runScan (const std::vector<juce::File>& files, size_t begin, size_t end, juce::uint64 generation)
{
    std::vector<ScannedFile> batch;
    batch.reserve ((size_t) batchSize);
    for (size_t i = begin; i < end; ++i)
    {
        // A newer set of files makes this pass pointless: the next pass
        // carries every file again.
        if (isStale (generation))
            return;
        batch.push_back (scanFile (files[i]));
        if ((int) batch.size() == batchSize || i + 1 == end)
        {
            poster.post ([this, b = std::move (batch), generation] { applyBatch (b, generation); });
            batch = {};
            batch.reserve ((size_t) batchSize);
        }
    }
}

void MediaManager::applyBatch (const std::vector<ScannedFile>& batch, juce::uint64 generation)
{
    if (isStale (generation))
        return;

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
        records.push_back ({ scanned.uuid, juce::URL (scanned.file), scanned.crc });
    }
    locations->addOrUpdateEntries (records);

    beginLibraryBatch();
    for (const auto& scanned : batch)
        if (! scanned.uuid.isNull())
            addScannedToLibrary (scanned);
    endLibraryBatch();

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
