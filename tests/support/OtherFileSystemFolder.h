#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

/** A fresh folder in shared memory, a file system of its own on Linux, so
    that a move from it to the temporary home is a move between two file
    systems. Deleted at the end. */
class OtherFileSystemFolder
{
public:
    OtherFileSystemFolder()
    {
        std::string pattern ("/dev/shm/lumo2-fs-XXXXXX");
        if (mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (juce::String (pattern));
    }

    ~OtherFileSystemFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

    /** Whether the folder exists and lies on another file system than other. */
    bool isApartFrom (const juce::File& other) const
    {
        struct stat here
        {
        }, there {};
        return folder != juce::File() && ::stat (folder.getFullPathName().toRawUTF8(), &here) == 0 &&
               ::stat (other.getFullPathName().toRawUTF8(), &there) == 0 && here.st_dev != there.st_dev;
    }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (OtherFileSystemFolder)
};
