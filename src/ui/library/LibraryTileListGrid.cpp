/*
 * Does the grid arithmetic for the base list: the height for a number of tiles, the place of an
 * index, and the indices that meet an area.
 */
#include "ui/library/LibraryTileListGrid.h"

#include "ui/library/LibraryTileGrid.h"

// Rounds up to whole rows: at width 540, (540 - 30) / 170 gives 3 columns, so 7 tiles need 3 rows.
int LibraryTileListGrid::getRequiredHeight (int width, int numTiles)
{
    const int columns = (width - 2 * sideMargin) / columnPitch;
    if (columns < 1 || numTiles <= 0)
        return 0;
    return (numTiles + columns - 1) / columns * LibraryTileGrid::tileHeight;
}

float LibraryTileListGrid::getRequiredComponentHeight()
{
    return (float) getRequiredHeight (getWidth(), getNumShownEntries());
}

void LibraryTileListGrid::updateTileLayout()
{
    placeTiles();
}

int LibraryTileListGrid::getTilesPerRow() const
{
    // A row takes tiles until less than a tile and its gap is left.
    return juce::jmax (1, juce::jmax (0, getWidth() - 2 * sideMargin) / columnPitch);
}

// Position and size are clamped to the list, so a tile beyond its edge shrinks, down to zero,
// instead of getting a negative size.
juce::Rectangle<int> LibraryTileListGrid::getTileBounds (int index) const
{
    const int perRow = getTilesPerRow();
    const int row = index / perRow;
    const int column = index % perRow;

    const int left = juce::jmin (getWidth(), sideMargin);
    const int rowWidth = juce::jmax (0, getWidth() - 2 * sideMargin);
    const int top = juce::jmin (getHeight(), row * LibraryTileGrid::tileHeight);

    return { left + juce::jmin (rowWidth, column * columnPitch), top,
             juce::jlimit (0, LibraryTileGrid::tileWidth, rowWidth - column * columnPitch),
             juce::jlimit (0, LibraryTileGrid::tileHeight, getHeight() - top) };
}

juce::Range<int> LibraryTileListGrid::getIndicesInArea (juce::Rectangle<int> area) const
{
    const int perRow = getTilesPerRow();
    const int firstRow = juce::jmax (0, area.getY() / LibraryTileGrid::tileHeight);
    // Rounded up, as the end is exclusive: with 205-pixel rows, an area from 300 to 700 gives rows
    // 1 to 4, and at three per row indices 3 to 12.
    const int lastRow =
        juce::jmax (firstRow, (area.getBottom() + LibraryTileGrid::tileHeight - 1) / LibraryTileGrid::tileHeight);
    return { firstRow * perRow, lastRow * perRow };
}
