#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text editor used as a read-only paragraph on a coloured page; the page
    makes it transparent and read-only. */
class TransparentReadOnlyTextEditor : public juce::TextEditor
{
public:
    TransparentReadOnlyTextEditor() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentReadOnlyTextEditor)
};
