/*
 * Runs the filter against a real text editor with a 62-byte limit, then checks the byte counter on
 * its own. An insertion comes back whole or as an empty string, never cut to fit.
 */
#include "ui/framework/MaxLengthInputFilter.h"

#include <gtest/gtest.h>

TEST (MaxLengthInputFilter, RefusesWholeInsertionsThatPassTheByteLimit)
{
    const juce::String sixty = juce::String::repeatedString ("a", 60);
    const juce::String twoByte = juce::String::fromUTF8 ("\xc3\xa9");          // é
    const juce::String threeByte = juce::String::fromUTF8 ("\xe2\x82\xac");    // €
    const juce::String fourByte = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"); // a keyboard emoji

    const struct
    {
        const char* what;
        juce::String text;
        // An empty range is just the caret; otherwise it marks the text the input will replace.
        juce::Range<int> selection;
        juce::String input;
        bool accepted;
    } cases[] = {
        { "two bytes reach 62", sixty, { 60, 60 }, twoByte, true },
        { "three bytes pass 62", sixty, { 60, 60 }, threeByte, false },
        { "paste that only partly fits", sixty, { 60, 60 }, "abc", false },
        { "paste into an empty field", {}, { 0, 0 }, juce::String::repeatedString ("b", 62), true },
        { "one byte too many", {}, { 0, 0 }, juce::String::repeatedString ("b", 63), false },
        { "replacing a selection counts what remains",
          sixty,
          { 0, 10 },
          juce::String::repeatedString (threeByte, 4),
          true },
        { "replacing too little", sixty, { 0, 1 }, fourByte, false },
        { "four bytes into 58", juce::String::repeatedString ("a", 58), { 58, 58 }, fourByte, true },
        { "deleting is always fine", sixty + "abc", { 0, 63 }, {}, true },
    };

    for (const auto& c : cases)
    {
        juce::TextEditor editor;
        editor.setText (c.text, false);
        editor.setHighlightedRegion (c.selection);
        MaxLengthInputFilter filter (62);
        // Bytes outside the selection plus the new ones must not exceed 62. Replacing 10 of 60
        // leaves 50, and four three-byte characters add 12, which just fits. Replacing 1 leaves
        // 59, and a four-byte character makes 63, so it is refused.
        EXPECT_EQ (filter.filterNewText (editor, c.input), c.accepted ? c.input : juce::String()) << c.what;
    }
}

TEST (MaxLengthInputFilter, CountsUtf8BytesPerCodePoint)
{
    EXPECT_EQ (MaxLengthInputFilter::countUtf8Bytes ({}), 0);
    EXPECT_EQ (MaxLengthInputFilter::countUtf8Bytes ("Lumo"), 4);
    // Three characters take 2 + 3 + 4 bytes.
    EXPECT_EQ (MaxLengthInputFilter::countUtf8Bytes (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9")),
               9);
}
