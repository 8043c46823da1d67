#include "platform/RegularFileInputStream.h"
#include "support/OtherEntryKinds.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

TEST (RegularFileInputStream, ReadsARegularFileOrALinkToOneAndOpensNothingElse)
{
    juce::TemporaryFile holder;
    const auto root = holder.getFile();
    const auto scratch = root.getChildFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory());

    const auto regular = root.getChildFile ("regular");
    ASSERT_TRUE (regular.replaceWithText ("bytes"));
    const auto linked = root.getChildFile ("linked");
    ASSERT_TRUE (OtherEntryKind::link (linked, regular.getFullPathName()));
    for (const auto& file : { regular, linked })
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (RegularFileInputStream::isRegularFile (file));
        ASSERT_TRUE (RegularFileInputStream::readWhole (file, bytes)) << file.getFileName();
        EXPECT_EQ (bytes.toString(), "bytes");
        RegularFileInputStream in (file);
        EXPECT_EQ (in.getTotalLength(), 5);
        EXPECT_TRUE (in.setPosition (2));
        EXPECT_EQ (in.readEntireStreamAsString(), "tes");
    }

    // Each would wait for a writer, read without end or fail in its own way.
    std::vector<std::pair<juce::String, juce::File>> others { { "Folder", scratch },
                                                              { "Missing", root.getChildFile ("missing") } };
    for (const auto& kind : OtherEntryKind::all())
    {
        const auto at = root.getChildFile (kind.name);
        ASSERT_TRUE (kind.make (at, scratch)) << kind.name;
        others.emplace_back (kind.name, at);
    }
    for (const auto& [name, file] : others)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes ("left", 4);
        EXPECT_FALSE (RegularFileInputStream::isRegularFile (file));
        EXPECT_FALSE (RegularFileInputStream::readWhole (file, bytes));
        EXPECT_EQ (bytes.getSize(), 0u);
        RegularFileInputStream in (file);
        EXPECT_FALSE (in.openedOk());
        EXPECT_TRUE (in.isExhausted());
    }
}

// Opening is not harmless: a terminal's open raises its lines, a device's
// may start it. Each entry is watched for opens while every read is asked
// for it; none may open it to learn that it is no regular file.
TEST (RegularFileInputStream, LooksAtAnEntryBeforeOpeningItAndNeverOpensOneOfAnotherKind)
{
    juce::TemporaryFile holder;
    const auto root = holder.getFile();
    const auto scratch = root.getChildFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory());

    PseudoTerminal terminal;
    ASSERT_TRUE (terminal.open());
    std::vector<std::pair<juce::String, juce::File>> entries { { "LinkToTerminal",
                                                                 terminal.createLink (root, "LinkToTerminal") } };
    for (const auto& kind : OtherEntryKind::all())
    {
        const auto at = root.getChildFile (kind.name);
        ASSERT_TRUE (kind.make (at, scratch)) << kind.name;
        // Any process may open /dev/zero meanwhile: the terminal, opened by
        // no one else, stands for the devices.
        if (juce::String (kind.name) != "LinkToDevice")
            entries.emplace_back (kind.name, at);
    }

    const int watcher = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watcher, 0);
    for (const auto& [name, file] : entries)
    {
        SCOPED_TRACE (name);
        // The watch follows a link: it is on the entry that would be opened.
        const int watch = ::inotify_add_watch (watcher, file.getFullPathName().toRawUTF8(), IN_OPEN);
        ASSERT_GE (watch, 0);
        juce::MemoryBlock bytes;
        EXPECT_FALSE (RegularFileInputStream::readWhole (file, bytes));
        EXPECT_FALSE (RegularFileInputStream::readWhole (file, bytes, 10, RegularFileInputStream::Links::refuse));
        EXPECT_FALSE (RegularFileInputStream (file).openedOk());
        char events[4096];
        EXPECT_LT (::read (watcher, events, sizeof (events)), 0) << "opened";
        ::inotify_rm_watch (watcher, watch);
        while (::read (watcher, events, sizeof (events)) > 0)
        {
        } // the watch's own end
    }
    ::close (watcher);
}
