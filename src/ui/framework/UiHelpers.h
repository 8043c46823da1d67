#pragma once

#include "ui/framework/ButtonRowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One-call set-up of the buttons and text fields that views build again and
    again: add the widget to its parent in front, give it its text, images and
    action. An empty click or change function leaves the handler the widget
    already has. */
namespace UiHelpers
{
using VoidFunction = std::function<void()>;

void setupButtonBase (juce::Component& parent, juce::Button& button, const juce::String& text, VoidFunction onClick);

void setupButton (juce::Component& parent, juce::Button& button, const juce::String& text, VoidFunction onClick);

/** A drawable button with its normal image (vector or bitmap data), an
    optional pressed image, and the edge indent between border and image. */
void setupButton (juce::Component& parent, juce::DrawableButton& button, const juce::String& text,
                  const void* imageData, size_t imageDataSize, int edgeIndent, VoidFunction onClick,
                  const void* pressedImageData = nullptr, size_t pressedImageDataSize = 0);

/** A toggle button of a radio row; connectedOnLeft draws the row's hairline
    to its left. */
void setupRadioButton (juce::Component& parent, juce::Button& button, int radioGroupId, const juce::String& text,
                       ButtonRowLookAndFeel& rowLookAndFeel, VoidFunction onClick, bool connectedOnLeft);

void setupTextEditor (juce::Component& parent, juce::TextEditor& editor, const juce::String& text,
                      VoidFunction onChange, juce::Justification justification);
} // namespace UiHelpers
