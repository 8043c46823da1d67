#include "foundation/DirectoryContentMonitor.h"
#include "support/MessageLoopWait.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
using FileSet = DirectoryContentMonitor::FileSet;

struct TempFolder
{
    // mkdtemp: test processes run in parallel and must never share a folder.
    juce::File root = []
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("monitor-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        return juce::File (juce::String (::mkdtemp (pattern.data()) != nullptr ? pattern : std::string()));
    }();
    ~TempFolder() { root.deleteRecursively (false); }

    juce::File file (const juce::String& relative) const
    {
        auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        return f;
    }
    // A file written in place shows up under a temporary name with the same
    // extension while it is written (replaceWithText): a scan running at that
    // moment would find that name. Files that appear while a monitor runs are
    // therefore written under another extension and renamed into place.
    juce::File appear (const juce::String& relative) const
    {
        const auto f = root.getChildFile (relative);
        const auto part = file (relative + ".part");
        EXPECT_TRUE (part.moveFileTo (f)) << relative;
        return f;
    }
    void link (const juce::String& relative, const juce::File& target) const
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(),
                              root.getChildFile (relative).getFullPathName().toRawUTF8()),
                   0);
    }
};

juce::StringArray relativeNames (const FileSet& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    names.sort (false);
    return names;
}

struct RecordingListener : DirectoryContentMonitor::Listener
{
    juce::StringArray events;
    FileSet lastFiles;
    void scanForAndRemoveNonexistentFiles() override { events.add ("scan"); }
    void addFiles (const FileSet& files) override
    {
        events.add ("add");
        lastFiles = files;
    }
};

} // namespace

TEST (DirectoryContentMonitorTest, CollectsMatchingFilesBelowTheFolderWithoutWalkingLinkLoops)
{
    TempFolder t;
    t.file ("a.nuvrasong");
    t.file ("b.txt");
    t.file ("sub/c.NUVRASONG");
    t.file ("sub/deeper/d.nuvrasong");
    t.file ("sub/deeper/e.nuvrasong.bak");
    t.link ("sub/deeper/up", t.root);                 // a loop back to the top
    t.link ("sub/self", t.root.getChildFile ("sub")); // a loop onto itself
    t.link ("zalias", t.root.getChildFile ("sub"));   // a second way into one folder
    // Hidden names and links to files count, links to nothing are files too,
    // and names made of dots only are not entries at all.
    t.file (".hidden.nuvrasong");
    t.link ("alias.nuvrasong", t.root.getChildFile ("a.nuvrasong"));
    t.link ("broken.nuvrasong", t.root.getChildFile ("gone"));
    t.file (".../x.nuvrasong");

    DirectoryContentMonitor::FileSearchJob job (t.root, ".nuvrasong");
    FileSet found;
    ASSERT_TRUE (job.getAllUsableFiles (t.root, found));
    EXPECT_EQ (relativeNames (found, t.root),
               juce::StringArray ({ ".hidden.nuvrasong", "a.nuvrasong", "alias.nuvrasong", "broken.nuvrasong",
                                    "sub/c.NUVRASONG", "sub/deeper/d.nuvrasong" }));

    FileSet missing;
    EXPECT_TRUE (job.getAllUsableFiles (t.root.getChildFile ("none"), missing));
    EXPECT_TRUE (missing.empty());
}

TEST (DirectoryContentMonitorTest, APartialFileAnEarlierRunLeftGoesWithTheScanAndOthersStay)
{
    TempFolder t;
    const juce::String uuid ("0123456789abcdef0123456789abcdef");
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto old = [&] (const juce::String& relative)
    {
        const auto f = t.file (relative);
        EXPECT_TRUE (f.setLastModificationTime (before));
        return f;
    };
    const auto stale = old ("Kick_" + uuid + ".wav.part");
    const auto staleNumbered = old ("sub/Snare_" + uuid + ".wav2.part");
    // Not this application's: no UUID in the name, or another ending.
    const auto foreign = old ("download.zip.part");
    const auto other = old ("Hat_" + uuid + ".wav.bak");
    // Written by this run, as a read in progress is.
    const auto fresh = t.file ("Tom_" + uuid + ".wav.part");
    const auto sample = t.file ("Kick_" + uuid + ".wav");

    DirectoryContentMonitor::FileSearchJob job (t.root, ".wav");
    FileSet found;
    ASSERT_TRUE (job.getAllUsableFiles (t.root, found));
    EXPECT_EQ (relativeNames (found, t.root), juce::StringArray ({ sample.getFileName() }));
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    for (const auto& kept : { foreign, other, fresh, sample })
        EXPECT_TRUE (kept.existsAsFile()) << kept.getFileName();
}

TEST (DirectoryContentMonitorTest, IgnoresFoldersThatDoNotExistOrAreWatchedAlready)
{
    TempFolder t;
    t.file ("a.nuvrasong");
    juce::ThreadPool pool (1);
    RecordingListener listener;
    DirectoryContentMonitor monitor (pool, ".nuvrasong");
    monitor.addListener (&listener);

    monitor.addLocation (t.root.getChildFile ("missing"));
    monitor.addLocation (t.file ("plain.nuvrasong"));
    EXPECT_EQ (monitor.getNumJobs(), 0);

    monitor.addLocation (t.root);
    monitor.addLocation (juce::File (t.root.getFullPathName()));
    EXPECT_EQ (monitor.getNumJobs(), 1);
    EXPECT_EQ (pool.getNumJobs(), 1);
    EXPECT_TRUE (listener.events.isEmpty()); // nothing is known before the first scan
}

TEST (DirectoryContentMonitorTest, NewMatchingFileReachesTheListenerAfterARescan)
{
    TempFolder t;
    t.file ("first.nuvrasong");
    t.link ("loop", t.root);
    juce::ThreadPool pool (2);
    RecordingListener listener;
    DirectoryContentMonitor monitor (pool, ".nuvrasong");
    monitor.addListener (&listener);
    monitor.addLocation (t.root);

    // Each scan waits for its 2000 ms period, so a change needs a few seconds;
    // the bounds below are generous for a loaded machine.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return listener.events.size() == 2; }, 20000));
    EXPECT_EQ (listener.events, juce::StringArray ({ "scan", "add" }));
    EXPECT_EQ (relativeNames (listener.lastFiles, t.root), juce::StringArray ({ "first.nuvrasong" }));

    t.appear ("other.txt");
    const auto created = juce::Time::getMillisecondCounter();
    t.appear ("sub/second.nuvrasong");
    ASSERT_TRUE (MessageLoopWait::until ([&] { return listener.events.size() >= 4; }, 20000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - created, 12000u);
    EXPECT_EQ (listener.events, juce::StringArray ({ "scan", "add", "scan", "add" }));
    EXPECT_EQ (relativeNames (listener.lastFiles, t.root),
               juce::StringArray ({ "first.nuvrasong", "sub/second.nuvrasong" }));
    EXPECT_EQ (monitor.getKnownFiles().size(), 2u);

    // Names differ in case on this file system: a rename that changes only
    // the case is a change.
    ASSERT_TRUE (t.root.getChildFile ("first.nuvrasong").moveFileTo (t.root.getChildFile ("First.nuvrasong")));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return listener.events.size() >= 6; }, 20000));
    EXPECT_EQ (relativeNames (listener.lastFiles, t.root),
               juce::StringArray ({ "First.nuvrasong", "sub/second.nuvrasong" }));
}

TEST (DirectoryContentMonitorTest, SixFoldersShareTwoThreadsWithOtherWorkAndLetThemSleepBetweenScans)
{
    // A device instance watches six folders on a pool of two threads, on
    // which the managers also read the files the scans found.
    TempFolder t;
    const auto otherPools = ThreadWakeUps::threadIds ("Pool");
    juce::ThreadPool pool (2);
    juce::StringArray poolThreads;
    ASSERT_TRUE (MessageLoopWait::until (
        [&]
        {
            poolThreads.clear();
            for (const auto& id : ThreadWakeUps::threadIds ("Pool"))
                if (! otherPools.contains (id))
                    poolThreads.add (id);
            return poolThreads.size() == 2;
        },
        5000));
    RecordingListener listener;
    DirectoryContentMonitor monitor (pool, ".nuvrasong");
    monitor.addListener (&listener);
    for (int i = 0; i < 6; ++i)
    {
        t.file ("f" + juce::String (i) + "/song.nuvrasong");
        monitor.addLocation (t.root.getChildFile ("f" + juce::String (i)));
    }

    // Other work queued behind six waiting folder jobs starts long before six
    // waits of a second.
    const auto startDelayOfAJob = [&]
    {
        std::atomic<juce::uint32> startedAfter { 0 };
        const auto queued = juce::Time::getMillisecondCounter();
        pool.addJob ([&] { startedAfter = juce::jmax (1u, juce::Time::getMillisecondCounter() - queued); });
        EXPECT_TRUE (MessageLoopWait::until ([&] { return startedAfter.load() != 0; }, 20000));
        return startedAfter.load();
    };
    EXPECT_LT (startDelayOfAJob(), 2000u);

    ASSERT_TRUE (MessageLoopWait::until ([&] { return monitor.getKnownFiles().size() == 6; }, 30000));

    // Between scans (each folder's, every 2 s) the threads sleep: fewer than
    // five wake-ups a second, where short turns woke each twenty times.
    long before[2];
    for (int i = 0; i < 2; ++i)
        before[i] = ThreadWakeUps::of (ThreadWakeUps::task (poolThreads[i]));
    juce::Thread::sleep (3000);
    for (int i = 0; i < 2; ++i)
    {
        const auto wakeUps = ThreadWakeUps::of (ThreadWakeUps::task (poolThreads[i])) - before[i];
        EXPECT_LT (wakeUps, 15) << wakeUps << " wake-ups in 3 s";
    }

    // A job added while both threads sleep in such turns wakes them.
    EXPECT_LT (startDelayOfAJob(), 300u);
}

TEST (DirectoryContentMonitorTest, AMonitorWhoseJobWaitsForItsNextScanIsDestroyedPromptly)
{
    TempFolder t;
    juce::ThreadPool pool (1);
    auto monitor = std::make_unique<DirectoryContentMonitor> (pool, ".nuvrasong");
    monitor->addLocation (t.root);
    // The job's first turn starts its period: it waits a second and more
    // for its first scan.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return pool.getNamesOfAllJobs (true).size() == 1; }, 5000));

    const auto start = juce::Time::getMillisecondCounter();
    monitor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 300u);
    EXPECT_EQ (pool.getNumJobs(), 0);
}
