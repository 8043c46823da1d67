/*
 * Places entries in a single column at a fixed pitch, so index and vertical position convert by
 * plain multiplication and division.
 */
#include "ui/library/LibraryTileListRows.h"

namespace
{
constexpr int pitch = LibraryTileListRows::rowHeight + LibraryTileListRows::rowGap;
}

float LibraryTileListRows::getRequiredComponentHeight()
{
    return (float) (pitch * getNumShownEntries()) + 0.5f;
}

void LibraryTileListRows::updateTileLayout()
{
    placeTiles();
}

juce::Rectangle<int> LibraryTileListRows::getTileBounds (int index) const
{
    const int h = getHeight();
    const int top = juce::jmin (h, pitch * index);
    return { 0, top, getWidth(), juce::jlimit (0, rowHeight, h - top) };
}

juce::Range<int> LibraryTileListRows::getIndicesInArea (juce::Rectangle<int> area) const
{
    const int first = juce::jmax (0, area.getY() / pitch);
    // Rounded up to an exclusive end: with a pitch of 65, an area from 100 to 300 gives 1 to 5, so
    // rows 1 to 4.
    const int last = juce::jmax (first, (area.getBottom() + pitch - 1) / pitch);
    return { first, last };
}
