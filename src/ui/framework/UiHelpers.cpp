/*
 * Configures buttons and text editors that the caller passes in and adds them to a parent
 * component. The button functions share setupButtonBase for text, stacking and click handler, then
 * add images or radio behaviour. The widgets remain the caller's property.
 */
#include "ui/framework/UiHelpers.h"

namespace UiHelpers
{
void setupButtonBase (juce::Component& parent, juce::Button& button, const juce::String& text, VoidFunction onClick)
{
    button.setButtonText (text);
    button.setAlwaysOnTop (true);
    button.setVisible (true);
    parent.addAndMakeVisible (button);
    if (onClick)
        button.onClick = std::move (onClick);
}

void setupButton (juce::Component& parent, juce::Button& button, const juce::String& text, VoidFunction onClick)
{
    setupButtonBase (parent, button, text, std::move (onClick));
}

void setupButton (juce::Component& parent, juce::DrawableButton& button, const juce::String& text,
                  const void* imageData, size_t imageDataSize, int edgeIndent, VoidFunction onClick,
                  const void* pressedImageData, size_t pressedImageDataSize)
{
    setupButtonBase (parent, button, text, std::move (onClick));

    // These drawables are temporary, because the button makes its own copies. One stays null when
    // its data is absent or cannot be decoded.
    std::unique_ptr<juce::Drawable> normal;
    if (imageData != nullptr && imageDataSize > 0)
        normal = juce::Drawable::createFromImageData (imageData, imageDataSize);

    std::unique_ptr<juce::Drawable> pressed;
    if (pressedImageData != nullptr && pressedImageDataSize > 0)
        pressed = juce::Drawable::createFromImageData (pressedImageData, pressedImageDataSize);

    // The null between the two is the hover image, for which the button falls back to the normal
    // one.
    if (pressed != nullptr)
        button.setImages (normal.get(), nullptr, pressed.get());
    else
        button.setImages (normal.get());

    button.setEdgeIndent (edgeIndent);
}

void setupRadioButton (juce::Component& parent, juce::Button& button, int radioGroupId, const juce::String& text,
                       ButtonRowLookAndFeel& rowLookAndFeel, VoidFunction onClick, bool connectedOnLeft)
{
    setupButtonBase (parent, button, text, std::move (onClick));
    // Radio exclusion works among siblings with the same group id, so the buttons of one row need
    // the same parent as well.
    button.setRadioGroupId (radioGroupId);
    button.setClickingTogglesState (true);
    // The button refers to this object without owning it, so it must outlive the button or be
    // detached first.
    button.setLookAndFeel (&rowLookAndFeel);

    const juce::Colour offText = juce::Colours::white.withAlpha ((juce::uint8) 0x54);
    // The two button classes look up their caption colour under different ids, so the actual type
    // decides which one is set.
    if (dynamic_cast<juce::DrawableButton*> (&button) != nullptr)
        button.setColour (juce::DrawableButton::textColourId, offText);
    else
        button.setColour (juce::TextButton::textColourOffId, offText);

    // Passing false leaves the connected edges as they were rather than clearing them.
    if (connectedOnLeft)
        button.setConnectedEdges (juce::Button::ConnectedOnLeft);
}

void setupTextEditor (juce::Component& parent, juce::TextEditor& editor, const juce::String& text,
                      VoidFunction onChange, juce::Justification justification)
{
    editor.setClicksOutsideDismissVirtualKeyboard (true);
    editor.setJustification (justification);
    editor.setText (text, true);
    if (onChange)
        editor.onTextChange = std::move (onChange);
    editor.setVisible (true);
    parent.addAndMakeVisible (editor);
}
} // namespace UiHelpers
