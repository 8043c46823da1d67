#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a text field within a limit of UTF-8 bytes: an insertion that would
    take the text past it is refused whole, never truncated. */
class MaxLengthInputFilter : public juce::TextEditor::InputFilter
{
public:
    explicit MaxLengthInputFilter (int maxLengthInBytes) : maxLength (maxLengthInBytes) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /** UTF-8 bytes of the text: 1, 2, 3 or 4 per code point. */
    static int countUtf8Bytes (const juce::String& text);

    int maxLength;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaxLengthInputFilter)
};
