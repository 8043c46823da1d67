#pragma once

#include <juce_graphics/juce_graphics.h>

/** Layout rules shared by the settings rows, apart from any component so
    they can be checked on their own. */
namespace SettingsRowLayout
{
/** Size of the switch or push button at the right end of a row. */
constexpr int controlWidth = 50;
constexpr int controlHeight = 30;

/** The switch or button of a row of size width x height: 50 x 30, at the right
    end and vertically centred; in a row narrower than 50 it keeps its size,
    centred on the row. */
juce::Rectangle<int> trailingControl (int width, int height);

/** The caption beside that control: whatever the control's column leaves. */
juce::Rectangle<int> captionBesideControl (int width, int height);
} // namespace SettingsRowLayout
