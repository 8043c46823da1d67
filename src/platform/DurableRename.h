#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A rename that a power cut cannot undo halfway: the file's bytes reach the
    disk before it takes the new name, and the folder's new entry after. */
class DurableRename
{
public:
    enum class Outcome
    {
        renamed,               // the file holds the new name, bytes and entry on the disk
        renamedFolderUnsynced, // renamed, but the folder's entry could not be flushed
        otherFileSystem,       // nothing was done: the two names lie on two file systems
        failed                 // nothing was renamed
    };

    /** Flushes from to the disk, renames it over to and flushes to's folder.
        A folder that cannot be flushed after the rename took place is no
        failure: the new name is in place and stays unless the power goes
        before the system writes the folder itself. failure tells why
        nothing was renamed, or why the folder was not flushed. */
    static Outcome rename (const juce::File& from, const juce::File& to, juce::String& failure);

    /** Flushes a file's bytes or a folder's entries to the disk; a link is
        not followed. */
    static bool flush (const juce::File& fileOrFolder);

    /** For as long as it lives, every flush asks this instead of the disk
        (a test's disk that refuses). One at a time. */
    class ScopedFlush
    {
    public:
        explicit ScopedFlush (std::function<bool (const juce::File&)> flush);
        ~ScopedFlush();

        JUCE_DECLARE_NON_COPYABLE (ScopedFlush)
    };

private:
    DurableRename() = delete;
};
