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
#include <unordered_map>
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
    else) until its batch reaches the message thread.

    A pass applies only what changed since the last: the manager keeps, for
    every file it has applied, its size and modification time when it was
    read and what it recorded. A file whose size and modification time are
    the same is not read again; the records of a file gone since are dropped
    (the first pass, with nothing applied before it, looks at every record of
    the index and the library instead). The message thread does its part in
    slices of at most sliceMs, letting other messages run in between. */
class MediaManager : public DirectoryContentMonitor::Listener, public juce::ValueTree::Listener
{
public:
    /** A file's size and modification time (nanoseconds since 1970), as
        one status call gives them. */
    struct FileStamp
    {
        juce::int64 size = -1;
        juce::int64 modifiedNs = 0;

        /** False for a file that could not be looked at, and for one
            modified so shortly before it was looked at that a write in the
            same tick of the file system's clock could follow unseen: an equal
            stamp later proves nothing then. */
        bool canVouch = false;

        /** Whether the entry (a link followed) is a regular file; anything
            else, a pipe or a device, is never opened. */
        bool regular = false;

        /** Modified later than it was looked at (a clock set wrong, a file
            from another machine). */
        bool ahead = false;

        /** Whether this stamp, taken when the file was read, proves that a
            later look with this stamp saw the same contents: a write stamps
            the time of the write, so a date ahead of the clock proves it
            only while the clock has not come near it. */
        bool vouchesFor (const FileStamp& later) const
        {
            return canVouch && later.canVouch && ahead == later.ahead && *this == later;
        }

        bool operator== (const FileStamp& other) const
        {
            return size == other.size && modifiedNs == other.modifiedNs && regular == other.regular;
        }
        bool operator!= (const FileStamp& other) const { return ! operator== (other); }
    };

    /** The file's stamp now; canVouch only when it was modified at least
        racyWindowMs before, or is dated at least that far ahead. */
    static FileStamp stampOf (const juce::File& file);

    /** How long after its last modification a file's stamp is not trusted. */
    static constexpr int racyWindowMs = 2000;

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
        /** The file's size and modification time just before it was read. */
        FileStamp stamp;
        /** An entry that exists but is not a regular file: never opened,
            recorded nowhere, logged as a file that does not parse. */
        bool skipped = false;
    };

    /** Files per batch handed to the message thread, and the most jobs that
        read one pass's files side by side (each takes the next batch of the
        pass; the batches are applied in the order of the files). */
    static constexpr int batchSize = 250;
    static constexpr int scanJobs = 2;

    /** The longest the message thread works on a pass in one go: it then
        lets the messages queued meanwhile run and goes on in a later call. */
    static constexpr double sliceMs = 4.0;

    /** The clock (milliseconds) the slices are timed by, the framework's
        high-resolution counter unless a test sets one. */
    void setSliceClock (std::function<double()> clock);

    /** The pool must outlive the manager. The index is bound without creating
        anything: the device instance has made it. */
    MediaManager (juce::ThreadPool& pool, const juce::String& extension, const juce::Identifier& locationsKind,
                  const juce::ValueTree& persistentDeviceTree);
    ~MediaManager() override;

    /** Watches one more folder (an existing one). */
    void addLocation (const juce::File& folder);

    /** Drops the index locations and library records of files that are
        gone, while no pass has applied files yet: the files are looked at on
        the worker pool; the records are dropped on the message thread when
        the answer comes, before any batch of a pass that started after the
        call is applied. Once files are applied, each pass drops the records
        of the files that left the set itself, and this does nothing. */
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
        cannot be opened or read, is not a regular file, holds more than
        MediaEntry::maxFileBytes (whatever a look at it said before), or
        changes size while it is read. */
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

    /** The root attributes the library reads from records before they are
        completed (for managers that defer): a scan's reader builds them
        whatever names its files bring. */
    virtual std::vector<juce::Identifier> listedNames() const { return {}; }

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

    /** The library's record of the UUID (its text as the record holds it)
        where adding the file would have put it; invalid when none, and by
        default (a kind without a library). Message thread. */
    virtual juce::ValueTree findLibraryRecord (const juce::File&, const juce::String& /*uuidText*/) { return {}; }

private:
    struct FileCheck;
    struct CheckedRecord;
    struct KnownFile;
    struct Plan;
    struct Reading;
    struct ScanJob;
    using KnownFiles = std::unordered_map<juce::File, KnownFile, DirectoryContentMonitor::FileHash,
                                          DirectoryContentMonitor::FileEqual>;

    /** Adds a job to the pool, counted so that stopScans waits for it. */
    void addCountedJob (std::function<void()> job);

    ScannedFile scanFile (const juce::File& file, ScanJob& job) const;

    // Workers.
    void runFileCheck (const FileCheck& check);
    void runPlan (std::vector<juce::File> files, std::shared_ptr<const KnownFiles> before, juce::uint64 generation);
    /** Reads the files in batches on up to scanJobs jobs, one of them the
        calling job when here is true. */
    void startReading (std::vector<juce::File> files, juce::uint64 generation, size_t firstBatch, bool here);
    void runScan (Reading& reading);
    bool isStale (juce::uint64 generation) const;

    // Message thread: what the workers post, and the slices that apply it.
    void receiveCheck (juce::uint64 generation, std::vector<bool> answer);
    void receivePlan (const std::shared_ptr<Plan>& plan);
    void receiveBatch (size_t batchIndex, std::vector<ScannedFile>& batch, juce::uint64 generation);
    void postSlice();
    void runSlice();
    /** One piece of the work that is ready, until the slice is used up;
        false when nothing is ready (a worker's answer is awaited, or all is
        done). */
    bool step();
    bool stepCheck();
    bool stepPass();
    bool outOfTime() const { return sliceClock() >= sliceEnd; }
    /** Drops the records a file gone since the last pass left. */
    void dropRecordsOf (const juce::File& file, const KnownFile& k);
    /** Applies the next few files of the batch (at least one). */
    void applyNextFiles (std::vector<ScannedFile>& batch);
    void applyFiles (std::vector<ScannedFile>& files);
    /** Sorts the library once the pass's last file is in, and says so in the
        log, where a running app's watchers see the library whole. */
    void finishPass();
    KnownFiles& knownForWriting();

    // Message thread only. The latest check for gone files: its records
    // (the trees never leave the message thread, not even their last
    // handles; the worker gets only the texts), and its answer while it is
    // applied. Passes wait while a check is out.
    enum class CheckPhase
    {
        idle,
        gathering,
        waiting,
        applying,
        sweeping
    };
    CheckPhase checkPhase = CheckPhase::idle;
    juce::uint64 latestCheck = 0;
    std::vector<CheckedRecord> checkedRecords;
    std::shared_ptr<FileCheck> gatheredCheck;
    std::vector<bool> gone;
    std::vector<juce::ValueTree> sweptEntries;
    size_t checkStep = 0, checkKept = 0;

    // Message thread only: the latest pass.
    struct Progress
    {
        bool active = false;
        juce::uint64 generation = 0;
        size_t filesInPass = 0;
        std::shared_ptr<Plan> plan;
        bool planned = false;
        size_t unvouched = 0, dropped = 0;
        size_t batches = 0, nextBatch = 0;
        std::map<size_t, std::vector<ScannedFile>> ready;
        size_t appliedInBatch = 0;
    };
    Progress progress;
    bool slicePosted = false;
    double sliceEnd = 0.0;
    int stepsInSlice = 0;
    std::function<double()> sliceClock;

    // Message thread only: what each applied file looked like and what it
    // recorded. A planning worker reads the snapshot it was given; the
    // message thread writes in place only when no worker holds it.
    std::shared_ptr<KnownFiles> known;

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
