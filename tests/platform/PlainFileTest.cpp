/*
 * Checks which directory entries PlainFile accepts and what it leaves in the caller's buffer. One
 * table pairs each entry with a byte bound and the two expected answers, whether it is plain and
 * whether it is read.
 */
#include "platform/PlainFile.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (PlainFile, OnlyARegularFileWithinTheBoundIsReadAndNothingElseIsWaitedFor)
{
    TemporaryHome home;
    const auto folder = home.getFolder();
    const auto image = folder.getChildFile ("image.bin");
    ASSERT_TRUE (image.replaceWithText ("0123456789"));
    const auto pipe = folder.getChildFile ("pipe.bin");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto toImage = folder.getChildFile ("to-image.bin");
    const auto toZero = folder.getChildFile ("to-zero.bin");
    ASSERT_TRUE (image.createSymbolicLink (toImage, true));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (toZero, true));

    const struct
    {
        juce::File file;
        juce::int64 bound;
        // The two differ in one row: the ten-byte image is plain under a bound of 9 too, but isn't
        // read.
        bool plain, read;
    } cases[] = {
        { image, 10, true, true },          { image, 9, true, false }, // one byte over the bound
        { toImage, 10, false, false },      { toZero, 10, false, false },
        { pipe, 10, false, false }, // no writer: opening must not wait for one
        { folder, 10, false, false },       { folder.getChildFile ("missing.bin"), 10, false, false },
        { juce::File(), 10, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (PlainFile::isPlain (c.file), c.plain);
        // Starts with four bytes in it, so a refused read must empty the block instead of leaving
        // old content.
        juce::MemoryBlock bytes ("left", 4);
        EXPECT_EQ (PlainFile::read (c.file, bytes, c.bound), c.read);
        EXPECT_EQ (bytes.toString(), c.read ? juce::String ("0123456789") : juce::String());
    }
}
