#pragma once

#include "foundation/RecursivePriorityMutex.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

/** Keeps a media library in step with the disk: watches folders for files with
    one extension, rescans each folder on a thread pool at most every 2000 ms and
    tells its listeners, on the message thread, whenever the set of matching
    files changed. Watching is done by polling, so it works on any file system.
    The jobs merge the folders' sets on their threads: the message thread only
    takes the merged set, however many files it holds. */
class DirectoryContentMonitor : public juce::ChangeListener
{
public:
    /** Files compare equal when their full paths are, as the framework
        compares files on this system: with case on a system whose names
        have it, so that a rename that changes only the case is a change. */
    struct FileHash
    {
        /** The path's characters lower-cased one at a time (the same for
            either way of comparing): no lower-cased copy is made, as a set
            of thousands of files hashes every path again whenever it grows. */
        size_t operator() (const juce::File& f) const noexcept;
    };
    struct FileEqual
    {
        bool operator() (const juce::File& a, const juce::File& b) const noexcept { return a == b; }
    };
    using FileSet = std::unordered_set<juce::File, FileHash, FileEqual>;

    /** The sets the jobs of one monitor found, and their union. */
    class Merge;

    /** A library that follows the watched files. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Drops records whose files are gone; called before addFiles. */
        virtual void scanForAndRemoveNonexistentFiles() = 0;
        /** Receives the whole current set of matching files. */
        virtual void addFiles (const FileSet& files) = 0;
    };

    /** The next scans due on each pool, shared by the monitors of a pool. */
    class ScanTimes;

    /** Rescans one folder about every rescanPeriodMs and broadcasts a change
        when the set of matching files differs from its last scan. */
    class FileSearchJob : public juce::ThreadPoolJob, public juce::ChangeBroadcaster, private juce::Thread::Listener
    {
    public:
        FileSearchJob (const juce::File& folder, const juce::String& extension);
        ~FileSearchJob() override;

        static constexpr const char* jobName = "FileSearchJob";

        JobStatus runJob() override;

        /** A copy of the files found by the last scan, taken under the lock. */
        FileSet getFoundFiles() const;

        const juce::File& getFolder() const { return folder; }

        /** The merge the job's sets go into (the monitor's); none for a job
            of its own, which only broadcasts. Before the job first runs. */
        void setMerge (std::shared_ptr<Merge> m) { merge = std::move (m); }

        /** The pool the job runs on (before it first runs). With one, a turn
            between scans holds the thread until the next scan due on the
            pool, up to idleWaitMaxMs, while the pool has only scans to run;
            without one, or while other work is in the pool, a turn lasts
            idleWaitMs. */
        void setPool (juce::ThreadPool* p);

        /** Every entry below dir with the extension, walked as FolderWalk
            walks; false when abandoned. Partial
            files an earlier run left (PartialFiles::isStale) are removed on
            the way. */
        bool getAllUsableFiles (const juce::File& dir, FileSet& result);

    private:
        /** Holds the thread until at most periodLeft ms have passed. */
        void waitIdle (juce::int64 now, juce::int64 periodLeft);
        bool poolHasOnlyScans() const;
        void exitSignalSent() override;

        const juce::File folder;
        const juce::String extension;
        mutable RecursivePriorityMutex lock;
        std::shared_ptr<const FileSet> foundFiles;
        std::shared_ptr<Merge> merge;
        juce::int64 periodStart = 0;
        juce::ThreadPool* pool = nullptr;
        // The pool thread in an idle wait, which a stop request wakes.
        std::mutex waitLock;
        juce::Thread* waitingThread = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileSearchJob)
    };

    static constexpr int rescanPeriodMs = 2000;
    /** How long a job waiting for its next rescan holds its pool thread
        before handing it to the next job, while other work is in the pool. */
    static constexpr int idleWaitMs = 50;
    /** The same while the pool has nothing but scans to run: the wait ends
        early when a job is added or the job is asked to stop. */
    static constexpr int idleWaitMaxMs = 1000;
    static constexpr int jobRemovalTimeoutMs = 3000;

    /** The pool belongs to the caller and must outlive the monitor. The
        extension includes its dot (".nuvrasong"). */
    DirectoryContentMonitor (juce::ThreadPool& pool, const juce::String& extension);
    ~DirectoryContentMonitor() override;

    /** Watches an existing folder; a folder already watched (ignoring case) or
        not an existing directory is ignored. */
    void addLocation (const juce::File& folder);

    /** Takes the jobs' merged result and tells the listeners when the set changed. */
    void refresh();

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    const FileSet& getKnownFiles() const { return *knownFiles; }
    int getNumJobs() const { return (int) jobs.size(); }

private:
    juce::ThreadPool& threadPool;
    const juce::String extension;
    juce::StringArray watchedFolders;
    std::vector<std::unique_ptr<FileSearchJob>> jobs;
    std::shared_ptr<Merge> merge;
    std::shared_ptr<const FileSet> knownFiles;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryContentMonitor)
};
