/*
 * Checks a seeker list through the value tree it is bound to: what a new list holds, which
 * children a walk visits and what a rebuilt list contains. A ValueTree is a handle to a shared
 * node, so a change made through the tree shows in the record and the reverse. The tests rely on
 * this by editing nodes directly between calls to the record.
 */
#include "content/records/SeekerList.h"

#include "content/records/CompatibilityEntry.h"
#include "content/records/SeekerEntry.h"

#include <gtest/gtest.h>

namespace
{
TEST (SeekerListTest, NewListHoldsOnlyTheStamp)
{
    juce::ValueTree preset ("PresetEntry");
    SeekerList list;
    list.wrapOrCreate (preset);
    EXPECT_EQ (list.valueTree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<SeekerList><Compatibility majorVersion=\"1\" minorVersion=\"0\"/></SeekerList>");
}

TEST (SeekerListTest, ForEachSeekerVisitsSeekersOnlyAndNeverStops)
{
    juce::ValueTree tree (SeekerList::SeekerListId);
    for (auto name : { "a", "b" })
    {
        juce::ValueTree seeker (SeekerEntry::SeekerId);
        seeker.setProperty (SeekerEntry::SeekerDataPropertyId, name, nullptr);
        tree.appendChild (seeker, nullptr);
    }
    tree.appendChild (CompatibilityEntry::create (1, 0), nullptr);

    SeekerList list;
    list.wrap (tree);
    juce::StringArray seen;
    list.forEachSeeker (
        [&] (juce::ValueTree seeker)
        {
            seen.add (seeker.getProperty (SeekerEntry::SeekerDataPropertyId).toString());
            return false;
        });
    EXPECT_EQ (seen, juce::StringArray ({ "a", "b" }));

    // A visitor that removes what it sees skips nothing it can reach and meets no invalid tree.
    seen.clear();
    // Removing "a" moves "b" from index 1 to index 0, so a walk that goes on to index 1 meets the
    // stamp, which is no seeker. Hence "b" is not seen.
    list.forEachSeeker (
        [&] (juce::ValueTree seeker)
        {
            EXPECT_TRUE (seeker.isValid());
            seen.add (seeker.getProperty (SeekerEntry::SeekerDataPropertyId).toString());
            tree.removeChild (seeker, nullptr);
            return true;
        });
    EXPECT_EQ (seen, juce::StringArray ({ "a" }));
}

TEST (SeekerListTest, RebuiltFromDeviceTextsHoldsSeekersAndNoStamp)
{
    juce::ValueTree preset ("PresetEntry");
    SeekerList list;
    list.wrapOrCreate (preset);
    // wrapOrCreate has already added the stamp, so it must be cleared before the seekers go in.
    list.valueTree.removeAllChildren (nullptr);
    for (auto text : { "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==", "x", "" })
    {
        SeekerEntry seeker;
        // An invalid parent yields a seeker node without a parent, which can then be appended to
        // the list.
        seeker.wrapOrCreate (juce::ValueTree());
        seeker.setSeekerData (text, true);
        list.valueTree.appendChild (seeker.valueTree, nullptr);
    }
    EXPECT_EQ (list.valueTree.getNumChildren(), 3);
    EXPECT_FALSE (list.valueTree.getChildWithName (CompatibilityEntry::CompatibilityEntryId).isValid());
}
} // namespace
