/*
 * Splits a settings row into a control column at the right and a caption with the rest.
 */
#include "ui/settings/SettingsRowLayout.h"

namespace SettingsRowLayout
{
namespace
{
int column (int width)
{
    return juce::jmin (width, controlWidth);
}
} // namespace

juce::Rectangle<int> trailingControl (int width, int height)
{
    const int c = column (width);
    // Width 200 gives x = 150; width 30 gives (30 - 50) / 2 = -10, ten over at each side.
    const double x = (double) (width - c) + (double) (c - controlWidth) / 2.0;
    const double y = (double) (height - controlHeight) / 2.0;
    return { juce::roundToInt (x), juce::roundToInt (y), controlWidth, controlHeight };
}

juce::Rectangle<int> captionBesideControl (int width, int height)
{
    return { 0, 0, width - column (width), height };
}
} // namespace SettingsRowLayout
