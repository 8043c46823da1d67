#pragma once

#include "ui/library/LibraryTileListBase.h"

/** A tile list as a grid of 165 x 205 tiles, 5 pixels apart across, rows
    touching, with 15-pixel side margins (presets). */
class LibraryTileListGrid : public LibraryTileListBase
{
public:
    static constexpr int sideMargin = 15;
    static constexpr int columnPitch = 170;

    using LibraryTileListBase::LibraryTileListBase;

    /** The height a grid of that width needs for that many tiles: 0 when
        not one column fits. */
    static int getRequiredHeight (int width, int numTiles);

    float getRequiredComponentHeight() override;
    void updateTileLayout() override;

protected:
    juce::Rectangle<int> getTileBounds (int index) const override;
    juce::Range<int> getIndicesInArea (juce::Rectangle<int> area) const override;

private:
    /** Tiles in one row as the layout fills it (at least 1). */
    int getTilesPerRow() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileListGrid)
};
