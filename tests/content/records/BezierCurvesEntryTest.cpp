/*
 * Checks how a Bezier curves record fills, repairs and reports its base64 text. Raw bytes are
 * encoded into text and placed in a ValueTree node, then an entry is bound to that node, and the
 * outcome is read back through the node, since both share the same underlying tree. Binding
 * accepts text that decodes to exactly 256 bytes, whatever those bytes are, and replaces other
 * text with the default while logging one error. Creating a fresh node writes that default
 * directly.
 */
#include "content/records/BezierCurvesEntry.h"

#include "content/records/Base64Block.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

namespace
{
juce::String base64OfBytes (int numBytes, juce::uint8 value = 0x11)
{
    juce::MemoryBlock block ((size_t) numBytes);
    block.fillWith (value);
    return Base64Block::encode (block);
}

// A void value leaves the data property off the node altogether, which is what separates the
// "missing" case from the "empty" one. The fixed name lets a test see that a repair leaves the
// name alone.
juce::ValueTree curveNode (const juce::var& data)
{
    juce::ValueTree node (BezierCurvesEntry::BezierCurvesId);
    node.setProperty (BezierCurvesEntry::BezierCurvesNamePropertyId, "factory", nullptr);
    if (! data.isVoid())
        node.setProperty (BezierCurvesEntry::BezierCurvesDataPropertyId, data, nullptr);
    return node;
}

TEST (BezierCurvesEntryTest, DefaultTextHoldsEightStraightCurves)
{
    const auto text = BezierCurvesEntry::getDefaultBeziderCurvesString();
    // 256 bytes need 86 groups of three, the last one padded, so the text has 86 * 4 = 344
    // characters.
    EXPECT_EQ (text.length(), 344);
    EXPECT_TRUE (text.endsWith ("="));

    juce::MemoryBlock block;
    ASSERT_TRUE (Base64Block::decode (text, block));
    ASSERT_EQ (block.getSize(), 256u);

    // One curve is eight floats, 32 bytes, so eight curves fill the 256-byte block. The values are
    // compared exactly, so a default computed with different rounding fails.
    const float expected[] = {
        0.0f, 0.0f, 10813.1103515625f, 10813.1103515625f, 21626.220703125f, 21626.220703125f, 32767.0f, 32767.0f
    };
    juce::MemoryInputStream in (block, false);
    for (int curve = 0; curve < 8; ++curve)
        for (auto value : expected)
            EXPECT_EQ (in.readFloat(), value) << "curve " << curve;
}

TEST (BezierCurvesEntryTest, BindingRepairsAnythingButOneWholeBlock)
{
    const auto full = base64OfBytes (256);
    const auto defaultText = BezierCurvesEntry::getDefaultBeziderCurvesString();
    // 200 bytes (a multiple of 4 characters: 198 bytes + 2) then a character outside the alphabet
    const auto validThenJunk = base64OfBytes (198) + "!" + base64OfBytes (60);

    struct Case
    {
        const char* what;
        juce::var stored;
        juce::String expected;
        bool logsError;
    };
    // 256 and 257 bytes both encode to 344 characters, so text length alone cannot tell a good
    // block from a bad one; the decoded size has to be checked.
    const Case cases[] = {
        { "missing", juce::var(), defaultText, true },
        { "empty", juce::String(), defaultText, true },
        { "255 bytes", base64OfBytes (255), defaultText, true },
        { "257 bytes", base64OfBytes (257), defaultText, true },
        { "junk after valid bytes", validThenJunk, defaultText, true },
        { "256 bytes then junk", full + "*", defaultText, true },
        { "256 arbitrary bytes", full, full, false },
        { "256 zero bytes", base64OfBytes (256, 0), base64OfBytes (256, 0), false },
    };

    for (const auto& c : cases)
    {
        // A new recorder for each case keeps the counts separate, and it must exist before wrap,
        // which is when the repair is logged.
        LogLineRecorder log;
        auto node = curveNode (c.stored);
        BezierCurvesEntry entry;
        entry.wrap (node);
        ASSERT_TRUE (entry.isBound());
        EXPECT_EQ (node.getProperty (BezierCurvesEntry::BezierCurvesDataPropertyId).toString(), c.expected) << c.what;
        EXPECT_EQ (node.getProperty (BezierCurvesEntry::BezierCurvesNamePropertyId).toString(), "factory");
        EXPECT_EQ (log.count ("ERROR --- "), c.logsError ? 1 : 0) << c.what;
    }
}

TEST (BezierCurvesEntryTest, CreatedNodeGetsDefaultsWithoutRepair)
{
    juce::ValueTree preset ("Preset");
    BezierCurvesEntry entry;
    entry.wrapOrCreate (preset);
    ASSERT_EQ (preset.getNumChildren(), 1);
    const auto node = preset.getChild (0);
    EXPECT_EQ (node, entry.valueTree);
    EXPECT_EQ (node.getType(), BezierCurvesEntry::BezierCurvesId);
    // The count is fixed at two, so a newly added property also has to be reflected here.
    ASSERT_EQ (node.getNumProperties(), 2);
    EXPECT_EQ (node.getPropertyName (0), BezierCurvesEntry::BezierCurvesNamePropertyId);
    EXPECT_EQ (node.getProperty (BezierCurvesEntry::BezierCurvesNamePropertyId).toString(), "");
    EXPECT_EQ (node.getProperty (BezierCurvesEntry::BezierCurvesDataPropertyId).toString(),
               BezierCurvesEntry::getDefaultBeziderCurvesString());
}

TEST (BezierCurvesEntryTest, SetterNotifiesOwnCallbacksOnlyOnChange)
{
    auto node = curveNode (base64OfBytes (256));
    BezierCurvesEntry entry;
    entry.wrap (node);
    juce::StringArray heard;
    entry.onBezierCurvesData = [&] (const juce::String& text) { heard.add (text); };
    node.addListener (&entry);

    const auto other = base64OfBytes (256, 0x22);
    entry.setBezierCurvesData (other, false);
    // The text is already stored, so this call adds nothing to heard even though the flag differs.
    entry.setBezierCurvesData (other, true);
    node.setProperty (BezierCurvesEntry::BezierCurvesNamePropertyId, "renamed", nullptr); // no onName set
    // JUCE ties listeners to the ValueTree object they were added to, so removal goes through the
    // same node, before the entry is destroyed.
    node.removeListener (&entry);

    EXPECT_EQ (heard, juce::StringArray ({ other }));
}
} // namespace
