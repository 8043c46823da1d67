#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

/** A folder whose entries can be neither renamed away nor replaced while the
    object lives, for root too: marked append-only where the file system
    allows it, else stripped of write permission. New files may still appear
    in it when append-only. keeps() tells whether a rename out of it indeed
    fails here. */
class FolderKeepingItsEntries
{
public:
    explicit FolderKeepingItsEntries (const juce::File& f) : folder (f)
    {
        const auto probe = folder.getChildFile (".probe");
        probe.replaceWithText ("probe");
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            const int appendOnly = flags | FS_APPEND_FL;
            appended = ::ioctl (fd, FS_IOC_SETFLAGS, &appendOnly) == 0;
        }
        if (fd >= 0)
            ::close (fd);
        if (! appended)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        const auto moved = folder.getSiblingFile (".probe-moved");
        kept = std::rename (probe.getFullPathName().toRawUTF8(), moved.getFullPathName().toRawUTF8()) != 0;
        moved.deleteFile();
        probeFile = kept ? probe : juce::File();
    }

    ~FolderKeepingItsEntries()
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && appended)
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        if (fd >= 0)
            ::close (fd);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        if (probeFile != juce::File())
            probeFile.deleteFile();
    }

    bool keeps() const { return kept; }

private:
    juce::File folder, probeFile;
    int flags = 0;
    bool appended = false, kept = false;

    JUCE_DECLARE_NON_COPYABLE (FolderKeepingItsEntries)
};
