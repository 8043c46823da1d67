/*
 * Walks a folder tree depth first for a visitor, keyed by canonical path so that links cannot
 * cause a second pass. walk starts with an empty set of visited paths, which walkFolder shares
 * through all levels of its recursion. Each level reports files as they are listed and holds
 * subfolders back until the listing ends; a false from the visitor unwinds every level.
 */
#include "foundation/FolderWalk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string canonicalPath (const juce::File& dir)
{
    std::error_code error;
    auto canonical = std::filesystem::canonical (dir.getFullPathName().toStdString(), error);
    return error ? dir.getFullPathName().toStdString() : canonical.string();
}

bool walkFolder (const juce::File& dir, const FolderWalk::Visitor& visit, std::set<std::string>& visited)
{
    // An already visited folder returns true, not false, because false would end the whole walk
    // instead of moving on to the next sibling.
    if (! visited.insert (canonicalPath (dir)).second)
        return true;
    if (! visit ({ dir, true, false }))
        return false;

    // The kinds come with the listing: a folder of thousands of files costs
    // no status call per file (a link's kind is that of its target).
    std::vector<juce::File> folders;
    const auto prefix = juce::File::addTrailingSeparator (dir.getFullPathName());
    // A listing that cannot be opened or breaks off just ends the loop: the subfolders found so
    // far are still walked.
    std::error_code error;
    for (std::filesystem::directory_iterator entry (dir.getFullPathName().toStdString(), error), end;
         ! error && entry != end; entry.increment (error))
    {
        const juce::String name (juce::CharPointer_UTF8 (entry->path().filename().c_str()));
        if (name.containsOnly ("."))
            continue;
        std::error_code kindError;
        const bool isFolder = entry->is_directory (kindError) && ! kindError;
        auto child = juce::File::createFileWithoutCheckingPath (prefix + name);
        if (isFolder)
        {
            folders.push_back (std::move (child));
            continue;
        }
        const bool isRegular = entry->is_regular_file (kindError) && ! kindError;
        if (! visit ({ child, false, isRegular }))
            return false;
    }

    std::sort (folders.begin(), folders.end());
    for (const auto& folder : folders)
        if (! walkFolder (folder, visit, visited))
            return false;
    return true;
}
} // namespace

bool FolderWalk::walk (const juce::File& folder, const Visitor& visit)
{
    if (! folder.isDirectory())
        return true;
    std::set<std::string> visited;
    return walkFolder (folder, visit, visited);
}
