#pragma once

#include "content/library/MediaEntry.h"
#include "content/library/MediaLocations.h"
#include "device/state/LumoMode.h"
#include "foundation/DirectoryContentMonitor.h"
#include "foundation/MessageThreadPoster.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/** Keeps one kind of library content in step with its files: a folder
    monitor reports the set of files, and the manager drops index locations of
    vanished files, records every file's location with its CRC-16 and hands
    each file to its library. The instrument synchronisation reports the
    instrument's files through addUrl.

    Reading, checksumming and parsing the files runs on the worker pool; the
    message thread receives the finished batches and only updates the index
    and the library, which live on shared trees.
    A tree a worker parses is its own (no listener, no parent, held nowhere
    else) until its batch reaches the message thread. */
class MediaManager : public DirectoryContentMonitor::Listener, public juce::ValueTree::Listener
{
public:
    /** One file as the worker read it. */
    struct ScannedFile
    {
        juce::File file;
        /** The file's URL, as the index records it. */
        juce::URL url;
        juce::Uuid uuid;
        juce::uint16 crc = 0;
        /** The file's contents parsed on the worker (deferred for managers
            that defer), for managers that parse; invalid when they do not
            parse. */
        juce::ValueTree tree;
        /** The file's place in its batch as orderBatch ranks it; the batch
            itself stays in the order of the files. */
        size_t rank = 0;
    };

    /** Files per batch handed to the message thread, and the most jobs that
        read one pass's files side by side (each takes the next batch of the
        pass; the batches are applied in the order of the files). */
    static constexpr int batchSize = 250;
    static constexpr int scanJobs = 2;

    /** The pool must outlive the manager. The index is bound without creating
        anything: the device instance has made it. */
    MediaManager (juce::ThreadPool& pool, const juce::String& extension, const juce::Identifier& locationsKind,
                  const juce::ValueTree& persistentDeviceTree);
    ~MediaManager() override;

    /** Watches one more folder (an existing one). */
    void addLocation (const juce::File& folder);

    /** Drops the index locations and library records of files that are
        gone. The files are looked at on the worker pool; the records are
        dropped on the message thread when the answer comes, before any batch
        of a pass that started after the call is applied. */
    void scanForAndRemoveNonexistentFiles() override;
    void addFiles (const DirectoryContentMonitor::FileSet& files) override;

    /** Records one item found at a URL; the part matters for presets only. */
    virtual void addUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc, LumoMode::ModeId part) = 0;

    /** An instrument item whose location the index holds: its UUID text (as
        Uuid::toString makes it), its URL text as recorded, and for a preset
        the part of its folder. */
    struct DeviceItem
    {
        juce::String uuidText;
        juce::String urlText;
        LumoMode::ModeId part = LumoMode::Invalid;
    };

    /** What addUrl does for instrument items whose locations are recorded
        already (restored from the index): a placeholder for each item the
        library lacks, the placeholders of one list added in one merge at
        their places in the list's order. The number of placeholders added;
        none by default (a kind without a library). Message thread. */
    virtual size_t addDevicePlaceholders (const std::vector<DeviceItem>&) { return 0; }
    virtual void addToLibrary (const juce::File& file);
    virtual void sortLibrary() {}

    /** Drops, right away, the library records whose local file is gone and
        those isStaleRecord names. */
    void removeOldLibraryEntries();
    virtual juce::Identifier getMediaEntryId() const { return {}; }

    /** Re-sorts when a library record is renamed. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;

    /** The CRC-16 of a file as the index records it: 0 for ".wav" files. */
    static juce::uint16 computeFileCrc (const juce::File& file);

    /** Reads one file as a scan does; on any thread. */
    ScannedFile scanFile (const juce::File& file) const;

    /** A whole file's bytes, read as a scan reads them (into the block's own
        memory, which a scan reuses from file to file): false when the file
        cannot be opened or read, or changes size while it is read. */
    static bool readFileBytes (const juce::File& file, juce::MemoryBlock& bytes);

    /** True once stopScans has begun: no scan or check starts or applies after it. */
    bool areScansStopped() const { return cancelled.load(); }

    std::unique_ptr<DirectoryContentMonitor> monitor;
    std::unique_ptr<MediaLocations> locations;

protected:
    /** Stops the scans and waits for the one running; the destructor of a
        subclass calls it first, so that no scan reaches a half-destroyed
        manager. */
    void stopScans();

    /** Whether scans parse the files' contents as XML for addScannedToLibrary. */
    virtual bool parsesFiles() const { return false; }

    /** Whether the parsed trees are read deferred (MediaEntry::readDeferred):
        the root for the lists, the rest built on first use. */
    virtual bool defersContent() const { return false; }

    /** The library lists whose records follow the files (none by default). */
    virtual std::vector<juce::ValueTree> getLibraryLists() const { return {}; }

    /** A record dropped from a library list whatever its file says. */
    virtual bool isStaleRecord (const juce::ValueTree&) const { return false; }

    /** The steps addUrl takes for every kind of item: records the location,
        and hands a local file to the library. False when the URL is the
        instrument's: the caller adds a placeholder unless the library holds
        the item. */
    bool recordUrl (const juce::URL& url, const juce::Uuid& uuid, juce::uint16 crc);

    /** A placeholder for an item only the instrument holds: its URL, the UUID
        and as name the URL's file name up to its last "_" (the UUID's), else
        all of it. */
    static void fillPlaceholder (MediaEntry& placeholder, const juce::URL& url, const juce::Uuid& uuid);

    /** The same from the URL's text (as URL::toString (true) gives it) and
        the UUID's (as Uuid::toString gives it). */
    static void fillPlaceholder (MediaEntry& placeholder, const juce::String& urlText, const juce::String& uuidText);

    /** Adds one scanned file to the library; on the message thread. */
    virtual void addScannedToLibrary (const ScannedFile& scanned) { addToLibrary (scanned.file); }

    /** Ranks the files of a batch (ScannedFile::rank) on the worker that read
        them, for addScannedBatchToLibrary; ranks nothing by default. */
    virtual void orderBatch (std::vector<ScannedFile>&) const {}

    /** Adds a batch's files with a UUID to the library, as
        addScannedToLibrary one after the other in the order of the files
        would; on the message thread. */
    virtual void addScannedBatchToLibrary (const std::vector<ScannedFile>& batch);

private:
    struct Pass;
    struct ScanJob;
    struct FileCheck;
    struct CheckedRecord;

    void runFileCheck (const FileCheck& check);
    void applyFileCheck (juce::uint64 generation, const std::vector<bool>& gone);
    void applyReadyBatches();
    /** Adds a job to the pool, counted so that stopScans waits for it. */
    void addCountedJob (std::function<void()> job);

    ScannedFile scanFile (const juce::File& file, ScanJob& job) const;

    void runScan (Pass& pass);
    void receiveBatch (size_t batchIndex, std::vector<ScannedFile>& batch, juce::uint64 generation);
    void applyBatch (const std::vector<ScannedFile>& batch);
    /** Sorts the library once the pass's last file is in, and says so in the
        log, where a running app's watchers see the library whole. */
    void finishPass();
    bool isStale (juce::uint64 generation) const;

    // Message thread only: files of the latest pass not yet applied, the
    // next of its batches to apply and those that came before their turn
    // (or while a check was out).
    size_t filesToApply = 0, filesInPass = 0;
    size_t nextBatch = 0;
    // The latest check for gone files; batches wait while it is out.
    juce::uint64 latestCheck = 0;
    bool checking = false;
    std::map<size_t, std::vector<ScannedFile>> earlyBatches;
    // The records the latest check looks at, in the order of its URLs. The
    // worker gets only the texts: the trees never leave the message thread,
    // not even their last handles.
    std::vector<CheckedRecord> checkedRecords;

    juce::ThreadPool& threadPool;
    const juce::String extension;

    std::atomic<juce::uint64> latestGeneration { 0 };
    std::atomic<bool> cancelled { false };
    std::mutex scanLock;
    std::condition_variable scansDone;
    int runningScans = 0;

    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaManager)
};
