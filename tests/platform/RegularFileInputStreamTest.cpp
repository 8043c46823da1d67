#include "platform/RegularFileInputStream.h"
#include "support/OtherEntryKinds.h"

#include <gtest/gtest.h>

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
