#pragma once

#include <juce_core/juce_core.h>

/** Reads of files that must be what their names say: a regular file, never
    a link (to a device, a pipe or a file elsewhere) nor anything else. The
    file's own entry is asked, not what it points to. */
class PlainFile
{
public:
    /** Whether the entry itself is a regular file (a link is not, whatever
        it points to). */
    static bool isPlain (const juce::File& file);

    /** Reads the whole file into bytes when it is plain and holds at most
        maximumBytes: opened without following a link and without waiting
        for a writer, then checked on the opened descriptor. False otherwise;
        bytes are then empty. */
    static bool read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maximumBytes);

private:
    PlainFile() = delete;
};
