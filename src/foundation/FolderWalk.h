#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Walks a folder and its subfolders as the library's scans walk them: links
    are followed, but a folder reached a second time (a link back up the tree,
    or two links to one folder) is not walked again, so a tree of any shape is
    walked in time linear in its entries. Names made of dots only are left
    out. A folder's own entries come first, then its subfolders in name order,
    so that which of two links to one folder is walked does not depend on the
    order the file system lists them in. */
class FolderWalk
{
public:
    struct Entry
    {
        juce::File file;
        /** A folder, or a link to one: it is walked after the visit (once). */
        bool isFolder;
        /** A regular file, or a link to one; false for a folder, a pipe, a
            socket, a device or a dangling link. */
        bool isRegularFile;
    };

    /** Called for each entry below the folder, and for each folder before it
        is walked (the first folder too); false ends the walk. */
    using Visitor = std::function<bool (const Entry&)>;

    /** False when the visitor ended the walk; true (without a visit) when the
        folder is not a folder. */
    static bool walk (const juce::File& folder, const Visitor& visit);
};
