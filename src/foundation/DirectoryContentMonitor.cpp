#include "foundation/DirectoryContentMonitor.h"

#include "foundation/DebugLog.h"
#include "foundation/FolderWalk.h"
#include "foundation/PartialFiles.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace
{
bool sameSet (const DirectoryContentMonitor::FileSet& a, const DirectoryContentMonitor::FileSet& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& f : a)
        if (b.find (f) == b.end())
            return false;
    return true;
}

const std::shared_ptr<const DirectoryContentMonitor::FileSet>& noFiles()
{
    static const auto empty = std::make_shared<const DirectoryContentMonitor::FileSet>();
    return empty;
}
} // namespace

//==============================================================================
size_t DirectoryContentMonitor::FileHash::operator() (const juce::File& f) const noexcept
{
    juce::uint64 hash = 0;
    for (auto c = f.getFullPathName().getCharPointer(); ! c.isEmpty();)
        hash = hash * 101 + (juce::uint64) juce::CharacterFunctions::toLowerCase (c.getAndAdvance());
    return (size_t) hash;
}

//==============================================================================
class DirectoryContentMonitor::Merge
{
public:
    /** Records the job's new set: true when that changed the union. */
    bool publish (const FileSearchJob* job, std::shared_ptr<const FileSet> set)
    {
        std::lock_guard<std::mutex> guard (lock);
        auto at = std::find_if (found.begin(), found.end(), [job] (const auto& entry) { return entry.first == job; });
        if (at == found.end())
            at = found.insert (found.end(), { job, nullptr });
        at->second = std::move (set);

        // One folder with files (the usual case) is the union as it is.
        std::vector<const FileSet*> sets;
        size_t total = 0;
        for (const auto& entry : found)
            if (! entry.second->empty())
            {
                sets.push_back (entry.second.get());
                total += entry.second->size();
            }
        std::shared_ptr<const FileSet> next;
        if (sets.empty())
            next = noFiles();
        else if (sets.size() == 1)
            next =
                std::find_if (found.begin(), found.end(), [&sets] (const auto& e) { return e.second.get() == sets[0]; })
                    ->second;
        else
        {
            auto all = std::make_shared<FileSet>();
            all->reserve (total);
            for (const auto* one : sets)
                all->insert (one->begin(), one->end());
            next = std::move (all);
        }
        if (next == merged || sameSet (*next, *merged))
            return false;
        merged = std::move (next);
        return true;
    }

    std::shared_ptr<const FileSet> latest()
    {
        std::lock_guard<std::mutex> guard (lock);
        return merged;
    }

private:
    std::mutex lock;
    std::vector<std::pair<const FileSearchJob*, std::shared_ptr<const FileSet>>> found;
    std::shared_ptr<const FileSet> merged = noFiles();
};

//==============================================================================
class DirectoryContentMonitor::ScanTimes
{
public:
    static ScanTimes& instance()
    {
        static ScanTimes times;
        return times;
    }

    /** When the job next needs a turn on the pool (0: at once). */
    void set (const juce::ThreadPool* pool, const FileSearchJob* job, juce::int64 nextTurn)
    {
        std::lock_guard<std::mutex> guard (lock);
        auto at = std::find_if (entries.begin(), entries.end(), [job] (const Entry& e) { return e.job == job; });
        if (at == entries.end())
            entries.push_back ({ pool, job, nextTurn });
        else
            *at = { pool, job, nextTurn };
    }

    void remove (const FileSearchJob* job)
    {
        std::lock_guard<std::mutex> guard (lock);
        entries.erase (std::remove_if (entries.begin(), entries.end(), [job] (const Entry& e) { return e.job == job; }),
                       entries.end());
    }

    /** The earliest time a job on the pool needs a turn. */
    juce::int64 earliest (const juce::ThreadPool* pool)
    {
        std::lock_guard<std::mutex> guard (lock);
        auto result = std::numeric_limits<juce::int64>::max();
        for (const auto& e : entries)
            if (e.pool == pool)
                result = std::min (result, e.nextTurn);
        return result;
    }

private:
    struct Entry
    {
        const juce::ThreadPool* pool;
        const FileSearchJob* job;
        juce::int64 nextTurn;
    };
    std::mutex lock;
    std::vector<Entry> entries;
};

//==============================================================================
DirectoryContentMonitor::FileSearchJob::FileSearchJob (const juce::File& f, const juce::String& ext)
    : juce::ThreadPoolJob (jobName), folder (f), extension (ext), foundFiles (noFiles())
{
    addListener (this);
}

DirectoryContentMonitor::FileSearchJob::~FileSearchJob()
{
    removeListener (this);
    ScanTimes::instance().remove (this);
}

void DirectoryContentMonitor::FileSearchJob::setPool (juce::ThreadPool* p)
{
    pool = p;
    // Its first turn, which starts its period, is due as soon as it is queued.
    if (pool != nullptr)
        ScanTimes::instance().set (pool, this, 0);
}

juce::ThreadPoolJob::JobStatus DirectoryContentMonitor::FileSearchJob::runJob()
{
    const auto startPeriod = [this] (juce::int64 now)
    {
        periodStart = now;
        if (pool != nullptr && ! shouldExit())
            ScanTimes::instance().set (pool, this, periodStart + rescanPeriodMs);
    };

    const auto now = juce::Time::currentTimeMillis();
    if (periodStart == 0)
        startPeriod (now);

    if (shouldExit())
        return jobNeedsRunningAgain;
    if (const auto left = periodStart + rescanPeriodMs - now; left > 0)
    {
        waitIdle (now, left);
        return jobNeedsRunningAgain;
    }

    // A scan in progress needs no turn; the next period starts when it ends.
    if (pool != nullptr)
        ScanTimes::instance().remove (this);
    FileSet collected;
    const bool complete = getAllUsableFiles (folder, collected) && ! shouldExit();
    startPeriod (juce::Time::currentTimeMillis());
    if (! complete)
        return jobNeedsRunningAgain;

    std::lock_guard<RecursivePriorityMutex> guard (lock);
    if (! sameSet (collected, *foundFiles))
    {
        foundFiles = std::make_shared<const FileSet> (std::move (collected));
        if (merge == nullptr || merge->publish (this, foundFiles))
            sendChangeMessage();
    }
    return jobNeedsRunningAgain;
}

void DirectoryContentMonitor::FileSearchJob::waitIdle (juce::int64 now, juce::int64 periodLeft)
{
    // The jobs of every watched folder and the file reads of the managers
    // take turns on a pool of a few threads, picked in order. While a read is
    // in the pool, a turn is short so that it gets a thread soon. While there
    // are only scans, a turn lasts until a scan on the pool needs a thread:
    // a job added to the pool wakes its threads, and a stop request the
    // thread this job holds.
    auto* thread = juce::Thread::getCurrentThread();
    auto limit = std::min (periodLeft, (juce::int64) idleWaitMs);
    if (pool != nullptr && thread != nullptr && poolHasOnlyScans())
        limit = std::min ({ periodLeft, (juce::int64) idleWaitMaxMs, ScanTimes::instance().earliest (pool) - now });
    if (limit <= 0)
        return;
    if (thread == nullptr)
    {
        juce::Thread::sleep ((int) limit);
        return;
    }

    {
        std::lock_guard<std::mutex> guard (waitLock);
        if (shouldExit())
            return;
        waitingThread = thread;
    }
    thread->wait ((int) limit);
    std::lock_guard<std::mutex> guard (waitLock);
    waitingThread = nullptr;
}

bool DirectoryContentMonitor::FileSearchJob::poolHasOnlyScans() const
{
    for (const auto& name : pool->getNamesOfAllJobs (false))
        if (name != jobName)
            return false;
    return true;
}

void DirectoryContentMonitor::FileSearchJob::exitSignalSent()
{
    std::lock_guard<std::mutex> guard (waitLock);
    if (waitingThread != nullptr)
        waitingThread->notify();
}

DirectoryContentMonitor::FileSet DirectoryContentMonitor::FileSearchJob::getFoundFiles() const
{
    std::lock_guard<RecursivePriorityMutex> guard (lock);
    return *foundFiles;
}

bool DirectoryContentMonitor::FileSearchJob::getAllUsableFiles (const juce::File& dir, FileSet& result)
{
    // Listed first, then put in the set at once: the set is sized once
    // instead of growing (and hashing every file again) as folders are walked.
    std::vector<juce::File> files;
    const auto walked = FolderWalk::walk (dir,
                                          [this, &files] (const FolderWalk::Entry& entry)
                                          {
                                              if (shouldExit())
                                                  return false;
                                              if (entry.isFolder)
                                                  return true;
                                              // Any kind of entry: a library reports one it cannot read.
                                              if (entry.file.hasFileExtension (extension))
                                                  files.push_back (entry.file);
                                              else
                                                  // What an interrupted write of an earlier run left
                                                  // beside a library file goes with the first scan of
                                                  // its folder.
                                                  PartialFiles::removeIfStale (entry.file);
                                              return true;
                                          });
    if (! walked || shouldExit())
        return false;
    result.reserve (result.size() + files.size());
    result.insert (std::make_move_iterator (files.begin()), std::make_move_iterator (files.end()));
    return true;
}

//==============================================================================
DirectoryContentMonitor::DirectoryContentMonitor (juce::ThreadPool& pool, const juce::String& ext)
    : threadPool (pool), extension (ext), merge (std::make_shared<Merge>()), knownFiles (noFiles())
{
}

DirectoryContentMonitor::~DirectoryContentMonitor()
{
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
    {
        auto* job = it->get();
        if (threadPool.contains (job) && ! threadPool.removeJob (job, true, jobRemovalTimeoutMs))
        {
            // Deleting a job that still runs would pull its state from under it.
            DebugLog ("DirectoryContentMonitor",
                      "ERROR --- scan of " + job->getFolder().getFullPathName() + " did not stop in time");
            threadPool.removeJob (job, true, -1);
        }
        // The other jobs on the pool wait no more for its turns.
        ScanTimes::instance().remove (job);
        job->removeChangeListener (this);
    }
    jobs.clear();
}

void DirectoryContentMonitor::addLocation (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    const auto path = folder.getFullPathName();
    if (watchedFolders.contains (path, true))
        return;

    watchedFolders.add (path);
    jobs.push_back (std::make_unique<FileSearchJob> (folder, extension));
    auto* job = jobs.back().get();
    job->setMerge (merge);
    job->setPool (&threadPool);
    job->addChangeListener (this);
    threadPool.addJob (job, false);
    refresh();
}

void DirectoryContentMonitor::refresh()
{
    // A merged set is made only when it differs from the one before.
    auto latest = merge->latest();
    if (latest == knownFiles)
        return;

    knownFiles = std::move (latest);
    // GCC mistakes the list's iterator bookkeeping for a dangling pointer.
#pragma GCC diagnostic push
#if ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    const auto files = knownFiles;
    listeners.call (
        [&files] (Listener& l)
        {
            l.scanForAndRemoveNonexistentFiles();
            l.addFiles (*files);
        });
#pragma GCC diagnostic pop
}
