/*
 * Follows a property tree on its way to disk and back through ValueTreeFile: a change starts a
 * timer, the timer decides when to write, and a writer thread puts the XML into the file. The
 * fixture tests replace the clock and call the timer callback by hand, so delays are exact and no
 * test waits for them; one test uses the real clock and the dispatch loop. Others damage the file,
 * put something else in its place or kill the process during a write, and check what survives.
 */
#include "foundation/ValueTreeFile.h"
#include "foundation/FileReplacement.h"
#include "support/LogLineRecorder.h"
#include "support/OtherEntryKinds.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace
{
// Polls every 5 ms, because writes finish on another thread. A condition that already holds
// returns at once; one that never holds gives false after the timeout, so the test fails instead
// of hanging.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

/** A tree file on a temporary HOME whose delays follow a hand-driven clock;
    the test calls timerCallback itself at the timer's ticks. */
struct TreeFileFixture : public ::testing::Test
{
    TreeFileFixture()
    {
        // The clock reads a member of the fixture, so the tree file must not outlive it. Fixture
        // tests do not run the dispatch loop, so the real timer cannot fire between the hand-made
        // ticks.
        treeFile->setClock ([this] { return now.load(); });
    }

    void attach() { treeFile->attach (tree, file); }

    bool fileHolds (const juce::String& text)
    {
        return waitFor ([&] { return file.loadFileAsString().contains (text); });
    }

    // Members are destroyed in reverse order, so treeFile must stay last: its destructor may still
    // write, and needs the clock value, the tree, the path and the temporary home.
    TemporaryHome home;
    juce::File file = home.getFolder().getChildFile ("app.properties");
    juce::ValueTree tree { "PersistentRoot" };
    std::atomic<juce::uint32> now { 100000 };
    std::unique_ptr<ValueTreeFile> treeFile = std::make_unique<ValueTreeFile>();
};
} // namespace

TEST_F (TreeFileFixture, BurstIsWrittenAfterFiveSecondsAndOneSecondAfterItEnds)
{
    attach();
    const auto start = now.load();
    std::vector<int> writes;
    juce::uint32 timerStartedAt = 0;

    // Changes come every 200 ms up to 11800. The first timer starts at 0 and reaches the
    // five-second limit at 5000. The change at 5200 starts the next, which ends at 10200. The
    // third starts at 10400; its tick at 12400 is only 600 ms after the last change, so the tick
    // at 12900 writes.
    for (int t = 0; t <= 14000; t += 100)
    {
        now = start + (juce::uint32) t;
        if (t < 12000 && t % 200 == 0)
        {
            const bool wasRunning = treeFile->isTimerRunning();
            tree.setProperty ("value", t, nullptr);
            // Ticks are counted from the change that started the timer, not from zero, so its
            // start is noted here.
            if (! wasRunning && treeFile->isTimerRunning())
                timerStartedAt = now;
        }
        // Imitates a timer with a 500 ms period: the first tick comes one period after the start,
        // never at the start itself.
        if (treeFile->isTimerRunning() && now != timerStartedAt && (now - timerStartedAt) % 500 == 0)
        {
            treeFile->timerCallback();
            // A timer stopped by its own callback means that a write was handed over; the file
            // must then receive the newest value, including a change made at this same time.
            if (! treeFile->isTimerRunning())
            {
                writes.push_back (t);
                ASSERT_TRUE (fileHolds ("value=\"" + tree["value"].toString() + "\"")) << t;
            }
        }
    }

    EXPECT_EQ (writes, (std::vector<int> { 5000, 10200, 12900 }));
}

TEST_F (TreeFileFixture, EveryKindOfChangeInTheTreeStartsAWrite)
{
    juce::ValueTree child ("Child"), grandchild ("Grandchild"), second ("Second");
    tree.appendChild (child, nullptr);
    child.appendChild (grandchild, nullptr);
    tree.appendChild (second, nullptr);
    // Attached only after the tree is built, so that the setup itself does not start the timer and
    // the first row begins with it stopped.
    attach();

    using Text = const juce::String&;
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::function<bool (Text)> written;
    };
    // Rows build on one another: "Added" is appended, then removed, which leaves Child at 0 and
    // Second at 1 for the move. Child holds a grandchild and is therefore written as "<Child>",
    // not "<Child/>".
    const Row rows[] = {
        { "root property", [&] { tree.setProperty ("a", 1, nullptr); },
          [] (Text t) { return t.contains ("a=\"1\""); } },
        { "grandchild property", [&] { grandchild.setProperty ("b", 2, nullptr); },
          [] (Text t) { return t.contains ("b=\"2\""); } },
        { "child added", [&] { tree.appendChild (juce::ValueTree ("Added"), nullptr); },
          [] (Text t) { return t.contains ("<Added/>"); } },
        { "child removed", [&] { tree.removeChild (tree.getChildWithName ("Added"), nullptr); },
          [] (Text t) { return ! t.contains ("<Added/>"); } },
        { "child moved", [&] { tree.moveChild (1, 0, nullptr); },
          [] (Text t) { return t.indexOf ("<Second/>") < t.indexOf ("<Child>"); } },
    };
    for (const auto& row : rows)
    {
        ASSERT_FALSE (treeFile->isTimerRunning()) << row.what;
        row.change();
        EXPECT_TRUE (treeFile->isTimerRunning()) << row.what;
        // One second without further changes is enough for a single callback to write and stop the
        // timer.
        now += 1000;
        treeFile->timerCallback();
        EXPECT_FALSE (treeFile->isTimerRunning()) << row.what;
        EXPECT_TRUE (waitFor ([&] { return row.written (file.loadFileAsString()); })) << row.what;
    }
}

TEST_F (TreeFileFixture, FileIsXmlWithCrLfLineEndsAndLoadsBackWithoutARewrite)
{
    attach();
    // Eight text properties make the root element too long for one line, which the line count
    // below relies on.
    for (int i = 0; i < 8; ++i)
        tree.setProperty ("property" + juce::String (i), "value number " + juce::String (i), nullptr);
    tree.appendChild (juce::ValueTree ("GUI"), nullptr);
    now += 1000;
    treeFile->timerCallback();
    ASSERT_TRUE (fileHolds ("<GUI/>"));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // With the CR LF pairs taken out, any CR or LF still present would be a lone one.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << text;
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 4) << "long lines are wrapped";
    // The first tree file goes before the modification time is read, so that a later change of
    // that time could only come from the second one.
    treeFile.reset();

    const auto modified = file.getLastModificationTime();
    juce::ValueTree loaded ("PersistentRoot");
    ValueTreeFile second;
    second.attach (loaded, file);
    EXPECT_TRUE (loaded.isEquivalentTo (tree));
    EXPECT_FALSE (second.isTimerRunning()) << "loading must not cause a write";
    EXPECT_EQ (file.getLastModificationTime(), modified);
}

TEST_F (TreeFileFixture, CorruptedFileIsLoggedKeptAsideAndReplacedAtTheNextChange)
{
    ASSERT_TRUE (file.replaceWithText ("<PersistentRoot broken"));
    // Set before attaching, so that there is a value in memory which the failed load must leave
    // alone.
    tree.setProperty ("default", 1, nullptr);
    LogLineRecorder log;
    attach();

    EXPECT_TRUE (log.find ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!").isNotEmpty());
    EXPECT_EQ ((int) tree["default"], 1);
    const auto copy = ValueTreeFile::getCorruptCopyFile (file);
    EXPECT_EQ (copy.getFileName(), "app.properties.corrupt");
    EXPECT_EQ (copy.loadFileAsString(), "<PersistentRoot broken");
    // Attaching to a damaged file only copies it; the original keeps its content until a change
    // gives a reason to write.
    EXPECT_EQ (file.loadFileAsString(), "<PersistentRoot broken");

    tree.setProperty ("value", 2, nullptr);
    now += 1000;
    treeFile->timerCallback();
    ASSERT_TRUE (fileHolds ("value=\"2\""));
    EXPECT_NE (juce::parseXML (file), nullptr);
    EXPECT_EQ (copy.loadFileAsString(), "<PersistentRoot broken");
}

TEST_F (TreeFileFixture, ChangeStillWaitingIsWrittenWhenDestroyed)
{
    attach();
    tree.setProperty ("last", "words", nullptr);
    // Neither the clock nor the timer moves here, so only the destructor can write. It finishes
    // the write before returning, which is why the file is read without waiting.
    treeFile.reset();
    EXPECT_TRUE (file.loadFileAsString().contains ("last=\"words\""));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << "no temporary file is left behind";
}

TEST (ValueTreeFileTest, SingleChangeIsWrittenAboutOneSecondLater)
{
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("app.properties");
    juce::ValueTree tree ("PersistentRoot");
    ValueTreeFile treeFile;
    // The real clock, remembering its last reading: that is the timer tick
    // that decided to write, which a loaded machine cannot push later by
    // being slow to run the writer thread.
    std::atomic<juce::uint32> lastReading { 0 };
    treeFile.setClock (
        [&lastReading]
        {
            const auto t = juce::Time::getMillisecondCounter();
            lastReading = t;
            return t;
        });
    treeFile.attach (tree, file);

    const auto start = juce::Time::getMillisecondCounter();
    tree.setProperty ("value", 1, nullptr);
    const auto deadline = start + 10000;
    // Timer callbacks arrive on the message thread, so the test has to run the dispatch loop for
    // the write to be decided at all.
    while (! file.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_TRUE (file.existsAsFile());
    const auto decidedAfter = (int) (lastReading.load() - start);
    EXPECT_GE (decidedAfter, ValueTreeFile::defaultQuietDelayMs);
    // Below the five-second limit: the quiet second, not the limit, started it.
    EXPECT_LT (decidedAfter, ValueTreeFile::defaultMaximumDelayMs);
    EXPECT_TRUE (waitFor ([&] { return file.loadFileAsString().contains ("value=\"1\""); }));
}

namespace
{
/** Writes a change far larger than the process may write: the kernel ends
    the process in the middle of the write, as a crash would. */
[[noreturn]] void crashWhileWriting (const juce::File& file)
{
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 4096 bytes, far below the 100000 characters of the
    // property. The limit holds for the whole process, so this function belongs in a death-test
    // child.
    limit.rlim_cur = 4096;
    ::setrlimit (RLIMIT_FSIZE, &limit);
    // With the default action, SIGXFSZ ends the process. Were the signal ignored, the write would
    // merely fail with an error and the process would live on.
    std::signal (SIGXFSZ, SIG_DFL);
    {
        juce::ValueTree tree ("PersistentRoot");
        ValueTreeFile treeFile;
        treeFile.attach (tree, file);
        tree.setProperty ("big", juce::String::repeatedString ("x", 100000), nullptr);
    } // the waiting change is written as the object goes
    // Reached only if the write did not end the process; the abort signal then fails the test's
    // check for SIGXFSZ.
    std::abort();
}
} // namespace

TEST (ValueTreeFileTest, WhatAWriteCutShortByACrashLeavesGoesAtTheNextStart)
{
    // The death-test child runs the test process again, in a home of its
    // own, up to the crash: the environment tells it the parent's folders.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    std::optional<TemporaryHome> home;
    // The variable is set only in the child, which inherits it from the parent. It then uses the
    // parent's cache folder and creates no TemporaryHome here.
    if (const char* parentCache = std::getenv ("LUMO2_CRASH_TEST_CACHE"))
        setenv ("XDG_CACHE_HOME", parentCache, 1);
    else
    {
        home.emplace();
        setenv ("LUMO2_CRASH_TEST_HOME", home->getFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("LUMO2_CRASH_TEST_CACHE", std::getenv ("XDG_CACHE_HOME"), 1);
    }
    // Both processes run these lines. The child finds the folder already there and writes the same
    // old content again, so the starting state stays the same.
    const auto folder = juce::File (std::getenv ("LUMO2_CRASH_TEST_HOME")).getChildFile ("Settings");
    const auto file = folder.getChildFile ("app.properties");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PersistentRoot old=\"1\"/>"));

    // The child ends inside this statement; what follows runs in the parent alone.
    EXPECT_EXIT (crashWhileWriting (file), testing::KilledBySignal (SIGXFSZ), "");
    // Removed so that a repeat of the test in this process is not mistaken for the child.
    unsetenv ("LUMO2_CRASH_TEST_HOME");
    unsetenv ("LUMO2_CRASH_TEST_CACHE");
    ASSERT_GT (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "the crash left the write's copy";

    FileReplacement::removeLeftovers();
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    EXPECT_EQ (names, juce::StringArray ("app.properties"));
    // The interrupted write went to a separate file, so the old settings are whole, and the
    // clean-up removes the leftover without touching them.
    EXPECT_EQ (file.loadFileAsString(), "<PersistentRoot old=\"1\"/>");
}

// The copy kept aside was once made by a plain copy: a pipe in the file's
// place hung the start, a link to /dev/zero filled the disk.
TEST_F (TreeFileFixture, AnEntryThatIsNoSettingsFileIsReadAsCorruptedAndNothingIsCopiedOfIt)
{
    const auto scratch = home.getFolder().getChildFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory());
    std::vector<OtherEntryKind> kinds = OtherEntryKind::all();
    // Sparse: it takes no room on the disk, but reads as that many bytes.
    kinds.push_back ({ "LargerThanAnySettings", [] (const juce::File& at, const juce::File&)
                       {
                           juce::FileOutputStream out (at);
                           return out.openedOk() && out.setPosition (ValueTreeFile::maximumFileBytes) &&
                                  out.writeByte (' ');
                       } });
    tree.setProperty ("default", 1, nullptr);
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        // The framework takes a socket for a folder and would not remove it.
        std::remove (file.getFullPathName().toRawUTF8());
        ASSERT_TRUE (kind.make (file, scratch));
        // Recorder and tree file are new for each kind, so the counts of 1 belong to a single
        // attach.
        LogLineRecorder log;
        treeFile = std::make_unique<ValueTreeFile>();
        attach();
        EXPECT_EQ (log.count ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!"), 1);
        EXPECT_EQ (log.count ("Kept no copy of it"), 1);
        EXPECT_FALSE (ValueTreeFile::getCorruptCopyFile (file).exists());
        // The tree keeps its value whichever kind of entry was found, as it does after a damaged
        // file.
        EXPECT_EQ ((int) tree["default"], 1);
        treeFile.reset();
    }
}
