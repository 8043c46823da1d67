/*
 * Checks a pattern slot, a tree node with one tuning child, as it is built and as it reports
 * changes. The static create() writes the pattern properties even when they are empty, while
 * wrapOrCreate() leaves them out.
 */
#include "content/records/PatternEntry.h"

#include "content/records/TuningEntry.h"

#include <gtest/gtest.h>

namespace
{
TEST (PatternEntryTest, CreatedSlotIsEmptyWithTonalTuning)
{
    const auto slot = PatternEntry::create ({}, {}, 0);
    EXPECT_FALSE (slot.getParent().isValid());
    const auto xml = slot.toXmlString();
    // The match runs up to the closing bracket, so an additional attribute after patternDuration
    // fails, as does a slot without children.
    EXPECT_TRUE (xml.contains ("<PatternEntry name=\"\" patternData=\"\" patternDuration=\"0\">")) << xml;
    ASSERT_EQ (slot.getNumChildren(), 1);
    EXPECT_EQ (slot.getChild (0).getType(), TuningEntry::TuningId);
    EXPECT_EQ (slot.getChild (0).getProperty (TuningEntry::TypePropertyId).toString(), "tonal");
}

TEST (PatternEntryTest, InitialisedSlotHasNoPatternProperties)
{
    juce::ValueTree list ("PatternList");
    PatternEntry entry;
    entry.wrapOrCreate (list);
    EXPECT_FALSE (entry.valueTree.hasProperty (PatternEntry::PatternDataPropertyId));
    EXPECT_FALSE (entry.valueTree.hasProperty (PatternEntry::PatternDurationPropertyId));
    EXPECT_EQ (entry.valueTree.getNumChildren(), 1);
}

// The tree also passes changes in child nodes to the slot's listener. The tuning's name shares its
// identifier with the slot's, so onName runs but receives the slot's own "slot", not "Natural
// Minor".
TEST (PatternEntryTest, CallbacksDispatchOnIdentifierFromAnyNodeReadingOwnValues)
{
    auto slot = PatternEntry::create ("slot", "data", 7);
    PatternEntry entry;
    entry.wrap (slot);
    juce::StringArray names;
    juce::Array<int> durations;
    entry.onName = [&] (const juce::String& n) { names.add (n); };
    entry.onPatternDuration = [&] (int d) { durations.add (d); };
    slot.addListener (&entry);

    slot.getChild (0).setProperty (TuningEntry::NamePropertyId, "Natural Minor", nullptr);
    slot.setProperty (PatternEntry::PatternDurationPropertyId, 9, nullptr);
    slot.setProperty (PatternEntry::PatternDataPropertyId, "other", nullptr); // no callback set
    slot.removeListener (&entry);

    EXPECT_EQ (names, juce::StringArray ({ "slot" }));
    EXPECT_EQ (durations, juce::Array<int> ({ 9 }));
}
} // namespace
