/*
 * Answers from the directory entry itself through lstat, and leaves bounded reading to
 * RegularFileInputStream with links refused.
 */
#include "platform/PlainFile.h"

#include "platform/RegularFileInputStream.h"

#include <sys/stat.h>

bool PlainFile::isPlain (const juce::File& file)
{
    struct stat info
    {
    };
    return file.getFullPathName().isNotEmpty() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISREG (info.st_mode);
}

bool PlainFile::read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumBytes)
{
    if (file.getFullPathName().isEmpty())
    {
        // readWhole, which empties the block on failure, is not reached on this path.
        bytes.reset();
        return false;
    }
    return RegularFileInputStream::readWhole (file, bytes, maximumBytes, RegularFileInputStream::Links::refuse);
}
