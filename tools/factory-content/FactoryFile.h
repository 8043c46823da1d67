#pragma once

#include "content/library/MediaEntry.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

#include <vector>

/** One file of the factory content: its path inside the bundle ("Songs/...")
    and its bytes exactly as the application writes them. */
struct FactoryFile
{
    juce::String path;
    juce::MemoryBlock bytes;
};

using FactoryFiles = std::vector<FactoryFile>;

/** Where the tool writes each file before it is packed: library items are
    saved by their own records, so the bundle holds what the application
    itself would write. */
class FactoryStaging
{
public:
    explicit FactoryStaging (const juce::File& folder) : root (folder) {}

    /** Saves the item through its record and takes the bytes written. */
    FactoryFile save (MediaEntry& item, const juce::String& path) const
    {
        const auto file = prepare (path);
        const auto saved = item.saveToDisk (file);
        if (saved.failed())
            fail (saved.getErrorMessage());
        return read (path, file);
    }

    /** Writes bytes made by other means (pictures, sounds, sample sets). */
    FactoryFile write (const juce::MemoryBlock& bytes, const juce::String& path) const
    {
        const auto file = prepare (path);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            fail ("cannot write " + file.getFullPathName());
        return read (path, file);
    }

    /** Stops the build with a message: a bundle must never be half made. */
    [[noreturn]] static void fail (const juce::String& message)
    {
        std::fprintf (stderr, "factory content: %s\n", message.toRawUTF8());
        std::exit (1);
    }

private:
    juce::File prepare (const juce::String& path) const
    {
        const auto file = root.getChildFile (path);
        if (! file.getParentDirectory().createDirectory().wasOk())
            fail ("cannot create " + file.getParentDirectory().getFullPathName());
        return file;
    }

    static FactoryFile read (const juce::String& path, const juce::File& file)
    {
        FactoryFile result { path, {} };
        if (! file.loadFileAsData (result.bytes))
            fail ("cannot read back " + file.getFullPathName());
        return result;
    }

    juce::File root;
};
