#pragma once

#include "content/library/MediaEntry.h"

#include <juce_core/juce_core.h>

#include <string>

/** Grows a saved item's file to one byte more than any item file read (or
    to the size given), keeping it a well-formed document of the same tree:
    spaces after its root element's name. A read without the bound takes it
    as it took the file before. */
struct OversizedItemFile
{
    static bool grow (const juce::File& file, const std::string& root,
                      juce::int64 toSize = MediaEntry::maxFileBytes + 1)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const auto at = text.find ("<" + root);
        const auto size = (size_t) toSize;
        if (at == std::string::npos || text.size() >= size)
            return false;
        const auto split = at + 1 + root.size();
        const auto grown = text.substr (0, split) + std::string (size - text.size(), ' ') + text.substr (split);
        return file.replaceWithData (grown.data(), grown.size()) && file.getSize() == (juce::int64) size;
    }
};
