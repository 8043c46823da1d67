/*
 * Checks the two ways a version stamp comes into being: a static factory that returns a parentless
 * node with the given versions, and wrapOrCreate, which adds a child holding 0 and 0.
 */
#include "content/records/CompatibilityEntry.h"

#include <gtest/gtest.h>

namespace
{
TEST (CompatibilityEntryTest, CreateGivesStandaloneStampWithVersions)
{
    const auto stamp = CompatibilityEntry::create (1, 0);
    EXPECT_EQ (stamp.getType(), CompatibilityEntry::CompatibilityEntryId);
    EXPECT_FALSE (stamp.getParent().isValid());
    EXPECT_EQ ((int) stamp.getProperty (CompatibilityEntry::MajorVersionId), 1);
    EXPECT_EQ ((int) stamp.getProperty (CompatibilityEntry::MinorVersionId), 0);
}

TEST (CompatibilityEntryTest, CreatedChildReadsZeroZero)
{
    juce::ValueTree owner ("SeekerList");
    CompatibilityEntry entry;
    // The owner has no stamp yet, so one is created; callers that need real version numbers must
    // set them or use create.
    entry.wrapOrCreate (owner);
    ASSERT_EQ (owner.getNumChildren(), 1);
    const auto node = owner.getChild (0);
    EXPECT_EQ (node.getNumProperties(), 2);
    EXPECT_EQ (node.getProperty (CompatibilityEntry::MajorVersionId), juce::var (0));
    EXPECT_EQ (node.getProperty (CompatibilityEntry::MinorVersionId), juce::var (0));
}
} // namespace
