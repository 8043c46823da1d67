/*
 * Checks the tuning library, a node holding lists by category, each with named tuning entries.
 * import appends deep copies of the lists found in a source tree, and getTuningEntry picks a list
 * by category and then an entry by name. Repeated imports add further lists with the same
 * category, so child order decides which one a lookup uses. The tests work on the built-in tunings
 * and on small trees made by hand.
 */
#include "content/records/TuningLibrary.h"

#include "content/records/TuningEntry.h"
#include "content/records/TuningList.h"
#include "support/DeviceContentTrees.h"

#include <gtest/gtest.h>

namespace
{
using DeviceContentTrees::builtInTunings;

struct Library
{
    // Runs after both members exist, so the library node is created inside the device tree, which
    // stays alive as long as the record.
    Library() { record.wrapOrCreate (device); }
    juce::ValueTree device { "PavonaType" };
    TuningLibrary record;
};

TEST (TuningLibraryTest, BuiltInLibraryImportsItsListsAndEntries)
{
    Library lib;
    lib.record.import (builtInTunings());
    const auto& root = lib.record.valueTree;

    struct Row
    {
        const char* category;
        const char* keySelection;
        const char* name;
        const char* type;
        const char* intervals;
    };
    // The rows follow the tree's order, percussion list first. A null type marks an entry that has
    // a name and no other property.
    const Row rows[] = {
        { "percussion", "false", "All Kicks", nullptr, nullptr },
        { "percussion", "false", "Drum Kit", nullptr, nullptr },
        { "percussion", "false", "Electro Kit", nullptr, nullptr },
        { "tonal", "true", "Major", "tonal", "P1, M2, M3, P4, P5, M6, M7, P8" },
        { "tonal", "true", "Natural Minor", "tonal", "P1, M2, m3, P4, P5, m6, m7, P8" },
        { "tonal", "true", "Harmonic Minor", "tonal", "P1, M2, m3, P4, P5, m6, M7, P8" },
        { "tonal", "true", "Melodic Minor", "tonal", "P1, M2, m3, P4, P5, M6, M7, P8" },
        { "tonal", "true", "Major Pentatonic", "tonal", "P1, M2, M3, P5, M6, P8, M9, M10" },
        { "tonal", "true", "Minor Pentatonic", "tonal", "P1, m3, P4, P5, m7, P8, m10, P11" },
    };

    ASSERT_EQ (root.getNumChildren(), 2);
    int row = 0;
    for (const auto& list : root)
    {
        EXPECT_EQ (list.getType(), TuningList::TuningListId);
        ASSERT_EQ (list.getNumProperties(), 2);
        EXPECT_EQ (list.getPropertyName (0), TuningList::CategoryPropertyId);
        for (const auto& entry : list)
        {
            // Stops before reading past the table if the library holds more entries than expected;
            // the count after the loops catches too few.
            ASSERT_LT (row, 9);
            const auto& r = rows[row++];
            EXPECT_EQ (list.getProperty (TuningList::CategoryPropertyId).toString(), r.category);
            // A bool would turn into "1" or "0", so "false" and "true" show that the imported
            // value is text. The callbacks further down must still turn it into a bool.
            EXPECT_EQ (list.getProperty (TuningList::KeySelectionPropertyId).toString(), r.keySelection);
            EXPECT_EQ (entry.getType(), TuningEntry::TuningId);
            EXPECT_EQ (entry.getNumProperties(), r.type != nullptr ? 3 : 1) << r.name;
            EXPECT_EQ (entry.getProperty (TuningEntry::NamePropertyId).toString(), r.name);
            if (r.type != nullptr)
            {
                EXPECT_EQ (entry.getProperty (TuningEntry::TypePropertyId).toString(), r.type);
                EXPECT_EQ (entry.getProperty (TuningEntry::IntervalsPropertyId).toString(), r.intervals);
            }
        }
    }
    EXPECT_EQ (row, 9);

    TuningList percussion, tonal;
    // Each flag starts as the opposite of the expected value, so a callback that does not run
    // makes the test fail.
    bool percussionKeys = true, tonalKeys = false;
    percussion.wrap (root.getChild (0));
    tonal.wrap (root.getChild (1));
    percussion.onKeySelection = [&] (bool v) { percussionKeys = v; };
    tonal.onKeySelection = [&] (bool v) { tonalKeys = v; };
    // The records are not registered as listeners, so the change handler is called by hand.
    percussion.valueTreePropertyChanged (percussion.valueTree, TuningList::KeySelectionPropertyId);
    tonal.valueTreePropertyChanged (tonal.valueTree, TuningList::KeySelectionPropertyId);
    EXPECT_FALSE (percussionKeys);
    EXPECT_TRUE (tonalKeys);
}

TEST (TuningLibraryTest, LookupIsExactAndSharesTheLibrarysNode)
{
    Library lib;
    lib.record.import (builtInTunings());

    struct Case
    {
        const char* category;
        const char* name;
        const char* intervals; // nullptr: no entry
    };
    // Category and name must match exactly, case included. "Drum Kit" is found but has no
    // intervals property, so it reads as empty text, which differs from nullptr for no entry at
    // all.
    const Case cases[] = {
        { "tonal", "Natural Minor", "P1, M2, m3, P4, P5, m6, m7, P8" },
        { "tonal", "Minor Pentatonic", "P1, m3, P4, P5, m7, P8, m10, P11" },
        { "percussion", "Drum Kit", "" },
        { "tonal", "Minor", nullptr },
        { "Tonal", "Major", nullptr },
        { "tonal", "major", nullptr },
        { "tonal", "", nullptr },
        { "melodic", "Major", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto entry = lib.record.getTuningEntry (c.category, c.name);
        EXPECT_EQ (entry.isValid(), c.intervals != nullptr) << c.category << "/" << c.name;
        if (c.intervals != nullptr)
        {
            EXPECT_EQ (entry.getProperty (TuningEntry::IntervalsPropertyId).toString(), c.intervals);
            // The result is the library's own node and not a copy, so editing it would change the
            // library.
            EXPECT_TRUE (entry.isAChildOf (lib.record.valueTree));
        }
    }

    TuningLibrary unbound;
    EXPECT_FALSE (unbound.getTuningEntry ("tonal", "Major").isValid());
}

TEST (TuningLibraryTest, ImportCopiesOnlyListsAndDoesNotGuardAgainstDuplicates)
{
    juce::ValueTree source (TuningLibrary::TuningLibraryId);
    juce::ValueTree list (TuningList::TuningListId);
    list.setProperty (TuningList::CategoryPropertyId, "tonal", nullptr);
    list.appendChild (
        juce::ValueTree (TuningEntry::TuningId).setProperty (TuningEntry::NamePropertyId, "First", nullptr), nullptr);
    source.appendChild (list, nullptr);
    source.appendChild (juce::ValueTree ("Other"), nullptr);
    // The nested list is lifted out and becomes a direct child of the library, while the wrapper
    // and "Other" are left behind. That makes two children.
    juce::ValueTree wrapper ("Wrapper"); // holds a list one level down
    juce::ValueTree inner (TuningList::TuningListId);
    inner.setProperty (TuningList::CategoryPropertyId, "inner", nullptr);
    wrapper.appendChild (inner, nullptr);
    source.appendChild (wrapper, nullptr);

    Library lib;
    lib.record.import (source);
    ASSERT_EQ (lib.record.valueTree.getNumChildren(), 2);
    EXPECT_EQ (lib.record.valueTree.getChild (1).getProperty (TuningList::CategoryPropertyId).toString(), "inner");
    EXPECT_EQ (wrapper.getNumChildren(), 1); // the source is left alone

    auto second = list.createCopy();
    second.getChild (0).setProperty (TuningEntry::NamePropertyId, "Second", nullptr);
    juce::ValueTree again (TuningLibrary::TuningLibraryId);
    again.appendChild (second, nullptr);
    lib.record.import (again);
    EXPECT_EQ (lib.record.valueTree.getNumChildren(), 3);

    // The copy is deep: editing the source afterwards changes nothing in the library.
    list.getChild (0).setProperty (TuningEntry::NamePropertyId, "Changed", nullptr);
    EXPECT_TRUE (lib.record.getTuningEntry ("tonal", "First").isValid());
    // The lookup stops at the first list of the category and does not go on to a later one when
    // the name is missing there.
    EXPECT_FALSE (lib.record.getTuningEntry ("tonal", "Second").isValid()); // the first "tonal" list wins

    lib.record.import (juce::ValueTree());
    // Each appended copy lengthens the tree being read, so the lists to copy must be settled
    // beforehand. An invalid source adds nothing, and the three lists then become six.
    lib.record.import (lib.record.valueTree); // importing itself ends
    EXPECT_EQ (lib.record.valueTree.getNumChildren(), 6);
}

TEST (TuningLibraryTest, ImportingTwiceDoublesTheLists)
{
    Library lib;
    lib.record.import (builtInTunings());
    lib.record.import (builtInTunings());
    EXPECT_EQ (lib.record.valueTree.getNumChildren(), 4);
    // ValueTree equality means the same node, not equal content. The lists now run percussion,
    // tonal, percussion, tonal, so an equal "Major" from child 3 would fail here.
    EXPECT_EQ (lib.record.getTuningEntry ("tonal", "Major"),
               lib.record.valueTree.getChild (1).getChildWithProperty (TuningEntry::NamePropertyId, "Major"));
}

TEST (TuningLibraryTest, CreatedListHasEmptyCategoryAndNoKeySelection)
{
    juce::ValueTree library (TuningLibrary::TuningLibraryId);
    TuningList list;
    list.wrapOrCreate (library);
    // The default prints as "0", unlike the "false" text of the imported lists.
    EXPECT_EQ (list.valueTree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<TuningList category=\"\" keySelection=\"0\"/>");
}
} // namespace
