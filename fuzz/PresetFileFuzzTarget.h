#pragma once

// The body of the preset-file fuzz target, shared with the test that replays
// the kept inputs. Unlike FuzzTargets.h it needs the framework: preset files
// are XML read into trees.

#include "content/library/PresetEntry.h"
#include "content/library/XmlTreeReader.h"
#include "content/records/PresetTranslator.h"

#include <cstdint>
#include <cstdlib>

namespace PresetFileFuzzTarget
{
/** Same type, the same properties in the same order with values of the same
    type and value, and the same children in the same order. */
inline bool sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (! a.isValid())
        return true;
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
        || a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        if (name != b.getPropertyName (i) || ! a[name].equalsWithSameType (b[name]))
            return false;
    }
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! sameTree (a.getChild (i), b.getChild (i)))
            return false;
    return true;
}

/** The root of a tree alone: its type and properties, no children. */
inline juce::ValueTree rootOf (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    juce::ValueTree root (tree.getType());
    root.copyPropertiesFrom (tree, nullptr);
    return root;
}

/** Arbitrary bytes as a preset file: parsed as the folder scan parses it
    (the direct reading must give exactly the framework's tree whenever it
    takes the bytes; the scan's reading of the root alone must take exactly
    the same bytes, give that tree's root and, completed, that very tree),
    queried as the library and the transfers query it, translated, and
    written out again as a preset file would be. */
inline void presetFile (const uint8_t* data, size_t size)
{
    const auto throughXml = XmlTreeReader::readThroughXmlElement (data, size);
    XmlTreeReader reader;
    juce::ValueTree plain, root;
    const bool plainTaken = reader.readPlain (data, size, plain);
    if (plainTaken && ! sameTree (plain, throughXml))
        std::abort();
    if (reader.readPlainRoot (data, size, root) != plainTaken || ! sameTree (root, rootOf (plain)))
        std::abort();
    auto deferred = MediaEntry::readDeferred (reader, juce::MemoryBlock (data, size));
    if (MediaEntry::isDeferred (deferred) != plainTaken)
        std::abort();
    MediaEntry::completeDeferred (deferred);
    if (! sameTree (deferred, throughXml))
        std::abort();
    // Twice through one reader: what it keeps from the first reading must
    // not change the second.
    if (! sameTree (reader.read (data, size), throughXml) || ! sameTree (reader.read (data, size), throughXml))
        std::abort();
    if (! throughXml.isValid())
        return;

    PresetEntry preset { juce::ValueTree() };
    preset.adoptLoadedTree (reader.read (data, size), juce::File ("/nonexistent/Bass/x.nuvrapreset"));
    if (! preset.valueTree.isValid())
        return;

    (void) preset.getMode();
    (void) preset.getSynthOrKitPatch();
    (void) preset.usesSamples();
    for (const auto& uuid : preset.getSampleUuids())
        (void) preset.getSampleSet (uuid);
    (void) preset.getTagList();
    (void) preset.hasTagPartialMatch ("#a");

    const auto converted = PresetTranslator (preset.valueTree).convertLegacyToHumanReadable();
    if (converted != preset.valueTree)
        std::abort();
    (void) MediaEntry::toFileText (converted);
}
} // namespace PresetFileFuzzTarget
