/*
 * Checks the property names a seeker entry writes and the changes it reports. Entries are created
 * inside a parent list, and callbacks run only while the entry is registered as a listener on a
 * tree that contains it.
 */
#include "content/records/SeekerEntry.h"

#include <gtest/gtest.h>

namespace
{
TEST (SeekerEntryTest, CreatedSeekerHoldsTwoEmptyProperties)
{
    juce::ValueTree list ("SeekerList");
    SeekerEntry entry;
    entry.wrapOrCreate (list);
    // A single line without the XML header makes the whole node one string, which also fixes the
    // order of the two attributes.
    EXPECT_EQ (entry.valueTree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<SeekerEntry seekerData=\"\" seekerUuid=\"\"/>");
}

TEST (SeekerEntryTest, SettersWriteTheirReadableProperties)
{
    using Setter = void (SeekerEntry::*) (const juce::String&, bool);
    // Pairs each setter with the property it must fill. The length setter writes "inputLength",
    // which differs from its own name.
    const std::pair<Setter, juce::Identifier> setters[] = {
        { &SeekerEntry::setSeekerData, SeekerEntry::SeekerDataPropertyId },
        { &SeekerEntry::setSeekerType, SeekerEntry::SeekerTypeId },
        { &SeekerEntry::setEventSource, SeekerEntry::SeekerEventSourceId },
        { &SeekerEntry::setMetricSensor, SeekerEntry::SeekerMetricSensorId },
        { &SeekerEntry::setMetricSelection, SeekerEntry::SeekerMetricSelectionId },
        { &SeekerEntry::setLength, juce::Identifier ("inputLength") },
        { &SeekerEntry::setController, SeekerEntry::SeekerControllerId },
        { &SeekerEntry::setTriggerSource, SeekerEntry::SeekerTriggerSourceId },
        { &SeekerEntry::setTriggerRule, SeekerEntry::SeekerTriggerRuleId },
    };
    for (const auto& [setter, id] : setters)
    {
        juce::ValueTree list ("SeekerList");
        // A fresh entry for each setter keeps a value written by one from satisfying the check of
        // another.
        SeekerEntry entry;
        entry.wrapOrCreate (list);
        (entry.*setter) ("value", false);
        EXPECT_EQ (entry.valueTree.getProperty (id).toString(), "value") << id.toString();
        EXPECT_FALSE (entry.valueTree.hasProperty ("length"));
    }
}

TEST (SeekerEntryTest, CallbacksForDataAndUuidsOnly)
{
    juce::ValueTree list ("SeekerList");
    SeekerEntry entry;
    entry.wrapOrCreate (list);
    juce::StringArray heard;
    entry.onSeekerData = [&] (const juce::String& v) { heard.add ("data=" + v); };
    entry.onUuid = [&] (const juce::String& v) { heard.add ("uuid=" + v); };
    // Listening on the parent list is enough, as changes to child nodes are passed up to it.
    list.addListener (&entry);

    entry.setSeekerData ("AAA=", false);
    // Setting an equal value is no change to a ValueTree, so "data=AAA=" is expected once.
    entry.setSeekerData ("AAA=", true);
    // The type has no callback, so this change must leave no trace in "heard".
    entry.setSeekerType ("Note", true);
    entry.valueTree.setProperty (SeekerEntry::UuidPropertyId, "u", nullptr);
    entry.valueTree.setProperty (SeekerEntry::SeekerUuidPropertyId, "s", nullptr); // no callback set
    list.removeListener (&entry);

    EXPECT_EQ (heard, juce::StringArray ({ "data=AAA=", "uuid=u" }));
}
} // namespace
