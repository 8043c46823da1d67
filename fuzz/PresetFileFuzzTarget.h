#pragma once

// The body of the preset-file fuzz target, shared with the test that replays
// the kept inputs. Unlike FuzzTargets.h it needs the framework: preset files
// are XML read into trees.

#include "content/library/PresetEntry.h"
#include "content/records/PresetTranslator.h"

#include <cstdint>
#include <cstdlib>

namespace PresetFileFuzzTarget
{
/** Arbitrary bytes as a preset file: parsed as the folder scan parses it,
    queried as the library and the transfers query it, translated, and written
    out again as a preset file would be. */
inline void presetFile (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto xml = MediaEntry::parseXml (bytes);
    if (xml == nullptr)
        return;

    PresetEntry preset { juce::ValueTree() };
    preset.adoptLoadedTree (juce::ValueTree::fromXml (*xml), juce::File ("/nonexistent/Bass/x.nuvrapreset"));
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
