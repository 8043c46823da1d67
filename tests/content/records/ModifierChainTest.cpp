/*
 * Pins down the default contents of a modifier chain and of the small records inside a modifier,
 * and the callbacks of the metric records. Most defaults are compared as one line of XML, which
 * fixes attribute names, values and order together. The callback test binds records to existing
 * nodes, changes properties on the nodes directly and collects what the records report.
 */
#include "content/records/ModifierChain.h"

#include "content/records/ChordModifierParams.h"
#include "content/records/CompatibilityEntry.h"
#include "content/records/ModifierMetricOut.h"
#include "content/records/ModifierMetricSource.h"

#include <gtest/gtest.h>

namespace
{
// The header and line breaks are left out so that the expected text can be written as a single
// literal.
juce::String singleLine (const juce::ValueTree& node)
{
    return node.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Passing an invalid parent makes the record create a node that stands alone. The returned
// ValueTree is reference counted, so the node outlives the local record.
template <typename Record>
juce::ValueTree createdNode()
{
    Record record;
    record.wrapOrCreate (juce::ValueTree());
    return record.valueTree;
}

TEST (ModifierChainTest, NewChainHoldsOnlyItsStamp)
{
    EXPECT_EQ (singleLine (createdNode<ModifierChain>()),
               "<ModifierChain chainIndex=\"0\"><Compatibility majorVersion=\"1\" "
               "minorVersion=\"0\"/></ModifierChain>");
}

TEST (ModifierChainTest, ChildRecordsOfAReadableModifierHaveTheirDefaults)
{
    EXPECT_EQ (singleLine (createdNode<ModifierMetricSource>()),
               "<MetricSource index=\"0\" type=\"none\" length=\"default\" stride=\"default\" gain=\"default\"/>");
    EXPECT_EQ (singleLine (createdNode<ModifierMetricOut>()),
               "<MetricOut index=\"0\" length=\"default\" stride=\"default\" curve=\"linear\"/>");

    const auto chords = createdNode<ChordModifierParams>();
    // The chord lists are kept as text and their exact lengths are checked, so the runs of spaces
    // between chords count as part of the default.
    EXPECT_EQ (chords.getProperty (ChordModifierParams::MajorChordListId).toString().length(), 167);
    EXPECT_EQ (chords.getProperty (ChordModifierParams::MinorChordListId).toString().length(), 144);
    EXPECT_TRUE (ChordModifierParams::defaultMajorChords.startsWith ("0, 7, 12, 16;         0, 7, 12, 15;"));
    EXPECT_TRUE (ChordModifierParams::defaultMinorChords.endsWith (";        0, 3, 7, 0;"));
}

TEST (ModifierChainTest, MetricCallbacksSkipTheSourceIndex)
{
    auto source = createdNode<ModifierMetricSource>();
    ModifierMetricSource sourceRecord;
    sourceRecord.wrap (source);
    auto out = createdNode<ModifierMetricOut>();
    ModifierMetricOut outRecord;
    outRecord.wrap (out);

    juce::StringArray heard;
    sourceRecord.onType = [&] (const juce::String& v) { heard.add ("type=" + v); };
    sourceRecord.onGain = [&] (const juce::String& v) { heard.add ("gain=" + v); };
    outRecord.onIndex = [&] (int v) { heard.add ("outIndex=" + juce::String (v)); };
    outRecord.onCurve = [&] (const juce::String& v) { heard.add ("curve=" + v); };
    source.addListener (&sourceRecord);
    out.addListener (&outRecord);

    // The index goes from 0 to 2, a real change, yet nothing about it is expected in heard. The
    // index of the metric output, set further down, is reported.
    source.setProperty (ModifierMetricSource::IndexId, 2, nullptr);
    source.setProperty (ModifierMetricSource::TypeId, "MPE X", nullptr);
    source.setProperty (ModifierMetricSource::GainId, "0.5", nullptr);
    out.setProperty (ModifierMetricOut::IndexId, 1, nullptr);
    // The curve is a string property, so a number is passed on as the text "3".
    out.setProperty (ModifierMetricOut::CurveId, "3", nullptr);
    source.removeListener (&sourceRecord);
    out.removeListener (&outRecord);

    EXPECT_EQ (heard, juce::StringArray ({ "type=MPE X", "gain=0.5", "outIndex=1", "curve=3" }));
}
} // namespace
