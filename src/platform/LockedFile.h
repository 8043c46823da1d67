#pragma once

#include <juce_core/juce_core.h>

/** A small file opened (made when missing) and locked for as long as the
    object lives: the lock tells another process that the file's owner is
    still at work. The lock is not taken, and isHeld false, when another
    holds it. */
class LockedFile
{
public:
    explicit LockedFile (const juce::File& file);
    ~LockedFile();

    bool isHeld() const { return fd >= 0; }

    /** Replaces the file's contents with text and flushes it to the disk. */
    bool write (const juce::String& text) const;

    /** Deletes the file while the lock is still held, so nobody takes it. */
    void remove() const { file.deleteFile(); }

private:
    juce::File file;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (LockedFile)
};
