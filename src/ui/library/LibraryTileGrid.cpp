/*
 * Places the parts of a grid tile by scaling a 165 by 205 design to the area given.
 */
#include "ui/library/LibraryTileGrid.h"

#include <cmath>

void LibraryTileGrid::resizedDerived (juce::Rectangle<int> area)
{
    const float x = (float) area.getX();
    const float y = (float) area.getY();
    const float w = (float) area.getWidth();
    const float h = (float) area.getHeight();
    const auto r = [] (float v) { return (int) std::lround (v); };

    // At 165 by 205 the cover takes 165 px of height and leaves 40 for the name.
    const float cover = juce::jmin (h, w);
    if (coverButton != nullptr)
        coverButton->setBounds (r (x), r (y), r (w), r (cover));

    moreButton.setBounds (r (x + 139.0f * w / 165.0f), r (y + 11.0f * h / 205.0f), r (12.0f * w / 165.0f),
                          r (28.0f * h / 205.0f));

    nameLabel.setBounds (r (x), r (y + cover), r (w), r (h - cover));
}
