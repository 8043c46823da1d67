#pragma once

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Checks shared by the byte-parameter patch records: the parameter table in
// the instrument's order, a new node's defaults, and for every row that a
// write reaches the other record's callback of that row alone, as a byte.
namespace PatchRecordChecks
{
template <typename Record>
void checkTableOrder (const juce::String& expectedNames)
{
    const auto expected = juce::StringArray::fromTokens (expectedNames, " ", "");
    const auto& table = Record::getParameters();
    ASSERT_EQ ((int) table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (table[i].id.toString(), expected[(int) i]) << "row " << i;
}

/** A new node holds the extra properties given and then the parameters, in
    table order, all 0 and int. */
template <typename Record>
void checkNewNode (const juce::StringArray& leadingProperties)
{
    Record record;
    record.wrapOrCreate (juce::ValueTree());
    const auto& table = Record::getParameters();
    const auto& node = record.valueTree;
    ASSERT_EQ (node.getNumProperties(), leadingProperties.size() + (int) table.size());
    for (int i = 0; i < leadingProperties.size(); ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), leadingProperties[i]);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const int at = leadingProperties.size() + (int) i;
        EXPECT_EQ (node.getPropertyName (at), table[i].id);
        EXPECT_TRUE (node.getProperty (table[i].id).isInt());
        EXPECT_EQ ((int) node.getProperty (table[i].id), 0);
    }
    EXPECT_EQ (node.getNumChildren(), 0);
}

/** Every row: a write through one record, heard by a second one on the same
    node, calls the second's callback of that row only, with the low 8 bits,
    and never the writer's own. */
template <typename Record>
void checkRoundTrip()
{
    Record writer, listener;
    writer.wrapOrCreate (juce::ValueTree());
    listener.wrap (writer.valueTree);
    writer.valueTree.addListener (&writer);
    listener.valueTree.addListener (&listener);

    const auto& table = Record::getParameters();
    std::vector<int> heard (table.size(), -1);
    int writerCalls = 0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        listener.*(table[i].callback) = [&heard, i] (juce::uint8 v) { heard[i] = v; };
        writer.*(table[i].callback) = [&writerCalls] (juce::uint8) { ++writerCalls; };
    }

    for (size_t i = 0; i < table.size(); ++i)
    {
        const int written = 256 + 7 + (int) i; // above a byte: the low 8 bits arrive
        writer.setValue (written, table[i].id, false);
        for (size_t j = 0; j < table.size(); ++j)
            EXPECT_EQ (heard[j], j <= i ? (int) ((7 + j) & 0xff) : -1) << table[i].id.toString();
        EXPECT_EQ ((int) listener.valueTree.getProperty (table[i].id), written);
    }
    EXPECT_EQ (writerCalls, 0);
}
} // namespace PatchRecordChecks
