/*
 * Stores a major and a minor version as two integer properties, both 0 by default.
 */
#include "content/records/CompatibilityEntry.h"

CompatibilityEntry::CompatibilityEntry() : ValueTreeWrapper (CompatibilityEntryId) {}

juce::ValueTree CompatibilityEntry::create (int majorVersion, int minorVersion)
{
    CompatibilityEntry entry;
    entry.wrapOrCreate (juce::ValueTree());
    entry.setValue (majorVersion, MajorVersionId, true);
    entry.setValue (minorVersion, MinorVersionId, true);
    // The tree is a reference-counted handle, so the node outlives the local entry.
    return entry.valueTree;
}

void CompatibilityEntry::initValueTree()
{
    setValue (0, MajorVersionId, true);
    setValue (0, MinorVersionId, true);
}
