#include "foundation/PartialFiles.h"

#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"

namespace
{
const juce::String partSuffix (".part");

// Taken as the program loads: every partial file this run makes is newer.
// Modification times come in whole seconds, so a file of this run may read
// up to a second older than it is: the margin keeps it.
const juce::Time processStart = juce::Time::getCurrentTime();
const juce::RelativeTime timeGrain = juce::RelativeTime::seconds (2);
} // namespace

namespace PartialFiles
{
juce::File besides (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + partSuffix).getNonexistentSibling (false);
}

bool predatesThisRun (const juce::File& file)
{
    return file.existsAsFile() && ! file.isSymbolicLink() && file.getLastModificationTime() < processStart - timeGrain;
}

bool isStale (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.endsWith (partSuffix) &&
           ! getUUIDFromFileName (name.dropLastCharacters (partSuffix.length())).isNull() && predatesThisRun (file);
}

bool removeIfStale (const juce::File& file)
{
    if (! isStale (file) || ! file.deleteFile())
        return false;
    DebugLog ("PartialFiles", "removed " + file.getFullPathName() + ", left by an interrupted write");
    return true;
}
} // namespace PartialFiles
