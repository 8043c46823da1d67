/*
 * Judges an edit by the UTF-8 size of the whole text it would produce.
 */
#include "ui/framework/MaxLengthInputFilter.h"

juce::String MaxLengthInputFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    const auto selection = editor.getHighlightedRegion();
    // The input replaces the selection, whose bytes no longer count: with a limit of 5, typing "é"
    // over the "b" of "abcd" gives 5 bytes and passes.
    const auto candidate = editor.getText().replaceSection (selection.getStart(), selection.getLength(), newInput);
    return countUtf8Bytes (candidate) > maxLength ? juce::String() : newInput;
}

int MaxLengthInputFilter::countUtf8Bytes (const juce::String& text)
{
    int bytes = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
}
