/*
 * Replaces a destination file by a written one under conditions that make the work fail partway,
 * then looks at what is left on disk. Across two file systems the bytes must be copied beside the
 * destination first, and a record in a separate folder names that copy so that a later cleanup can
 * find it. On one file system a rename alone does the work. The tests therefore check three places
 * after each call: the destination's content, the files beside it and the records folder.
 */
#include "foundation/FileReplacement.h"
#include "foundation/Pathfinder.h"
#include "platform/DurableRename.h"
#include "support/FolderKeepingItsEntries.h"
#include "support/OtherFileSystemFolder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Puts the written file and the destination on different file systems, so that a plain rename
// between them cannot succeed and the copying path has to run.
struct Replacement : ::testing::Test
{
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can rely on the two
        // folders being apart.
        if (! other.isApartFrom (home.getFolder()))
            GTEST_SKIP() << "no second file system on this machine";
        written = other.getFolder().getChildFile ("Written.wav");
        // 8000 bytes, well above the 1000-byte limit used below, so that the copy breaks off in
        // the middle.
        ASSERT_TRUE (written.replaceWithText (juce::String::repeatedString ("new ", 2000)));
        destination = home.getFolder().getChildFile ("Song.wav");
        ASSERT_TRUE (destination.replaceWithText ("old"));
    }

    // Gives names instead of a count, so that a failed comparison shows which temporary file was
    // left behind.
    juce::StringArray namesBesideTheDestination() const
    {
        juce::StringArray names;
        for (const auto& f : destination.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        return names;
    }

    int records() const { return FileReplacement::recordsFolder().getNumberOfChildFiles (juce::File::findFiles); }

    TemporaryHome home;
    OtherFileSystemFolder other;
    juce::File written, destination;
};

/** Writes past the size fail for as long as the object lives. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns
        // an error that the code under test can handle.
        previous = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
        // without special rights. The limit holds for the whole process, so the object should live
        // only around the call being tested.
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        // Restored after the limit is lifted: in the other order, a large write from another
        // thread in between could end the process.
        std::signal (SIGXFSZ, previous);
    }
    rlimit saved {};
    void (*previous) (int) = nullptr;
};
} // namespace

TEST_F (Replacement, BetweenTwoFileSystemsTheDestinationHoldsTheOldFileOrTheWholeNewOne)
{
    {
        // The copy is cut short: the destination keeps what it held.
        const FileSizeLimit limit (1000);
        EXPECT_FALSE (FileReplacement::replace (written, destination));
    }
    EXPECT_EQ (destination.loadFileAsString(), "old");
    EXPECT_EQ (namesBesideTheDestination(), juce::StringArray ("Song.wav"));
    EXPECT_EQ (records(), 0);

    // The same call without the limit succeeds, so the failed attempt left nothing that blocks a
    // second one.
    EXPECT_TRUE (FileReplacement::replace (written, destination));
    EXPECT_EQ (destination.loadFileAsString(), written.loadFileAsString());
    EXPECT_EQ (namesBesideTheDestination(), juce::StringArray ("Song.wav"));
    EXPECT_EQ (records(), 0);
    EXPECT_TRUE (written.existsAsFile()) << "the written file is the caller's";

    // Never in place of a folder.
    const auto folder = home.getFolder().getChildFile ("Folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (FileReplacement::replace (written, folder));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (Replacement, LeftoversOfAnInterruptedCopyGoAndNothingElse)
{
    ASSERT_TRUE (FileReplacement::recordsFolder().createDirectory());
    const auto folder = destination.getParentDirectory();
    // Writes a record in the form the cleanup reads: a UUID as its name with ".replacing" added,
    // the path of the copy on the first line and the destination's on the second.
    const auto record = [] (const juce::File& beside, const juce::File& target)
    {
        const auto file = FileReplacement::recordsFolder().getChildFile (juce::Uuid().toString() + ".replacing");
        file.replaceWithText (beside.getFullPathName() + "\n" + target.getFullPathName());
        return file;
    };
    // The first two names follow the pattern of a copy made for Song.wav: its stem, "_temp", hex
    // digits and the same extension. Mine.wav does not, though a record will name it.
    const auto left = folder.getChildFile ("Song_temp1a2b3c.wav");
    const auto stillWriting = folder.getChildFile ("Song_temp99.wav");
    const auto notACopy = folder.getChildFile ("Mine.wav");
    for (const auto& f : { left, stillWriting, notACopy })
        ASSERT_TRUE (f.replaceWithText ("bytes"));

    const auto leftRecord = record (left, destination);
    const auto otherRecord = record (notACopy, destination);
    const auto heldRecord = record (stillWriting, destination);
    const auto unrelated = FileReplacement::recordsFolder().getChildFile ("notes.replacing");
    ASSERT_TRUE (unrelated.replaceWithText (left.getFullPathName()));

    // A replace still running in another process holds its record.
    const int held = ::open (heldRecord.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    // An flock lock belongs to the opened file, not to the process, so this separate descriptor
    // conflicts with one opened by the cleanup just as another process would. It has to stay open
    // until removeLeftovers returns, because closing it releases the lock.
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);
    FileReplacement::removeLeftovers();
    ::close (held);

    EXPECT_FALSE (left.exists());
    EXPECT_FALSE (leftRecord.exists());
    EXPECT_TRUE (notACopy.existsAsFile()) << "named by a record, but not a name a copy is given";
    // The record goes even though the file it names is spared.
    EXPECT_FALSE (otherRecord.exists());
    EXPECT_TRUE (stillWriting.existsAsFile());
    EXPECT_TRUE (heldRecord.existsAsFile());
    EXPECT_TRUE (unrelated.existsAsFile()) << "not a record of ours";
    EXPECT_EQ (destination.loadFileAsString(), "old");
}

TEST (ReplacementOnOneFileSystem, ARenameThatFailsForAnyOtherReasonFailsWithoutACopy)
{
    TemporaryHome home;
    const auto held = home.getFolder().getChildFile ("Held");
    ASSERT_TRUE (held.createDirectory());
    const auto written = held.getChildFile ("Written.wav");
    ASSERT_TRUE (written.replaceWithText ("new"));
    const auto destination = home.getFolder().getChildFile ("Song.wav");
    ASSERT_TRUE (destination.replaceWithText ("old"));

    {
        // The written file lies in its own subfolder, so keeping that folder's entries blocks the
        // rename while the destination's folder stays writable.
        const FolderKeepingItsEntries keeping (held);
        if (! keeping.keeps())
            GTEST_SKIP() << "no folder here keeps its entries";
        // The bytes could be copied; the rename failed for another reason
        // than a second file system, and a copy would hide it.
        EXPECT_FALSE (FileReplacement::replace (written, destination));
    }
    EXPECT_EQ (destination.loadFileAsString(), "old");
    juce::StringArray names;
    for (const auto& f : home.getFolder().findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    // The search does not go into subfolders, so Written.wav inside Held is not listed and any
    // copy beside Song.wav would be.
    EXPECT_EQ (names, juce::StringArray ("Song.wav"));
    EXPECT_EQ (FileReplacement::recordsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (written.loadFileAsString(), "new");
}

TEST (ReplacementOnTheDisk, WhatTakesTheNameIsFlushedBeforeAndTheFolderAfterAndOnlyAnUnflushedFileFails)
{
    struct Case
    {
        const char* what;
        bool fileFlushes, folderFlushes, replaced;
    };
    const Case cases[] = {
        { "the disk takes both", true, true, true },
        { "the file cannot be flushed: nothing takes the name", false, true, false },
        { "only the folder cannot be flushed, after the rename took place", true, false, true },
    };
    const auto newText = juce::String::repeatedString ("new ", 2000);
    for (const bool twoFileSystems : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (twoFileSystems ? "two file systems, " : "one file system, ") + c.what);
            TemporaryHome home;
            const OtherFileSystemFolder other;
            // Moves on instead of skipping the test, so that the three cases on one file system
            // still count.
            if (twoFileSystems && ! other.isApartFrom (home.getFolder()))
                continue; // no second file system on this machine
            // On one file system the source goes into a subfolder, which keeps it out of the count
            // of files beside the destination at the end.
            const auto written = (twoFileSystems ? other.getFolder() : home.getFolder().getChildFile ("Out"))
                                     .getChildFile ("Written.wav");
            ASSERT_TRUE (written.getParentDirectory().createDirectory());
            ASSERT_TRUE (written.replaceWithText (newText));
            const auto destination = home.getFolder().getChildFile ("Song.wav");
            ASSERT_TRUE (destination.replaceWithText ("old"));

            // What each flush saw: a file's before the destination changed,
            // the folder's after.
            std::set<juce::String> flushes;
            bool replaced = false;
            {
                const DurableRename::ScopedFlush disk (
                    [&] (const juce::File& flushed)
                    {
                        const bool folder = flushed.isDirectory();
                        // The destination's content serves as the clock: while it still reads
                        // "old", the new file has not taken the name. The set merges repeated
                        // flushes of the same kind, so their number is left open.
                        flushes.insert (juce::String (folder ? "folder " : "file ") +
                                        (destination.loadFileAsString() == "old" ? "before" : "after"));
                        return folder ? c.folderFlushes : c.fileFlushes;
                    });
                replaced = FileReplacement::replace (written, destination);
            }
            EXPECT_EQ (replaced, c.replaced);
            EXPECT_EQ (destination.loadFileAsString(), c.replaced ? newText : "old");
            // A failed file flush stops the work before the rename, so no folder flush follows. A
            // failed folder flush comes too late to undo the rename, and the call still reports
            // success.
            const std::set<juce::String> expected = c.fileFlushes
                                                        ? std::set<juce::String> { "file before", "folder after" }
                                                        : std::set<juce::String> { "file before" };
            EXPECT_EQ (flushes, expected);
            EXPECT_EQ (home.getFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "nothing beside it";
            EXPECT_EQ (FileReplacement::recordsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
        }
}
