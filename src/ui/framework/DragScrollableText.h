#pragma once

#include "ui/framework/VerticalScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Read-only, word-wrapped text that scrolls by dragging anywhere on it (with
    momentum after a fling) or with the mouse wheel, as on a touch screen,
    without scroll bars. A text editor as tall as its whole text lies behind a
    transparent overlay; scrolling moves the editor up and down. The owner puts
    text, font and colours on the editor. */
class DragScrollableText : public juce::Component
{
public:
    DragScrollableText();
    ~DragScrollableText() override;

    void resized() override;

    void setText (const juce::String& text) { textEditor.setText (text, false); }
    juce::String getText() const { return textEditor.getText(); }

    juce::TextEditor& getTextEditor() { return textEditor; }
    VerticalScrollOverlay& getOverlay() { return overlay; }

private:
    VerticalScrollOverlay overlay;
    juce::TextEditor textEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragScrollableText)
};
