/*
 * Scrolls text by shifting a full-height editor behind an overlay, whose position changes run
 * resized() again to read the new offset.
 */
#include "ui/framework/DragScrollableText.h"

DragScrollableText::DragScrollableText()
{
    addAndMakeVisible (overlay);
    // Keeps the overlay in front although the editor is added after it.
    overlay.setAlwaysOnTop (true);
    overlay.onPositionChanged = [this] { resized(); };

    addAndMakeVisible (textEditor);
    textEditor.setMultiLine (true, true);
    textEditor.setReadOnly (true);
    textEditor.setCaretVisible (false);
    textEditor.setScrollbarsShown (false);
    // Negative insets pull the text to the component's edges.
    textEditor.setBorder (juce::BorderSize<int> (-4, -3, -5, 0));
    textEditor.setJustification (juce::Justification::topLeft);
}

DragScrollableText::~DragScrollableText()
{
    // The editor goes first, then the overlay with its functions.
    removeChildComponent (&textEditor);
    overlay.onPositionChanged = nullptr;
}

void DragScrollableText::resized()
{
    overlay.setBounds (0, 0, getWidth(), getHeight());

    const int textHeight = juce::jmax (0, textEditor.getTextHeight());
    int offset = 0;
    if (getHeight() < textHeight)
    {
        // Height 100 and text 250 allow positions 0 to 150; position 40 puts the editor at y -40.
        // Text that fits skips this and stays at 0.
        overlay.setLimits ({ 0.0, (double) (textHeight - getHeight()) });
        offset = -(int) overlay.getPosition();
    }

    textEditor.setBounds (0, offset, getWidth(), textHeight);
}
