#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Reads a file only when it is a regular file (a link is followed): a
    named pipe, socket or device, or a link to one, is never read. Nor is it
    opened when a look at it tells its kind (an open alone raises a
    terminal's lines), and opening one that changed kind since never waits.
    The kind is also that of the entry actually opened, so an entry that
    changes kind after the look cannot slip through. */
class RegularFileInputStream : public juce::InputStream
{
public:
    /** How a link in the file's place is taken. */
    enum class Links
    {
        follow, // the file it points to is read, when that is a regular file
        refuse  // never opened
    };

    explicit RegularFileInputStream (const juce::File& file, Links links = Links::follow);
    ~RegularFileInputStream() override;

    /** False when the file could not be opened or is not a regular file. */
    bool openedOk() const { return fd >= 0; }

    /** Whether the entry is a regular file now (links followed), for a
        caller that lists entries; reading still goes through the stream. */
    static bool isRegularFile (const juce::File& file);

    /** The whole file, read into the block's own memory (reused when large
        enough): false, with the block emptied, when it cannot be opened, is
        not a regular file, holds more than maximumBytes, or changes size
        while it is read. */
    static bool readWhole (const juce::File& file, juce::MemoryBlock& bytes,
                           juce::int64 maximumBytes = std::numeric_limits<int>::max() - 1, Links links = Links::follow);

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    juce::int64 totalLength = -1;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
