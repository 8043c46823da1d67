/*
 * Lays out a library row by cutting strips off its bounds: margins, a square cover button on the
 * left, a square more button on the right, and the name label in what remains.
 */
#include "ui/library/LibraryTileRow.h"

#include <cmath>

LibraryTileRow::LibraryTileRow (const juce::ValueTree& first, const juce::ValueTree& second,
                                TreeCallback onCoverClicked, TreeCallback onMoreClicked)
    : LibraryTileBase (first, second, std::move (onMoreClicked))
{
    coverButton = std::make_unique<ValueTreeImageButton> (getRowCoverLook());
    coverButton->onTreeClick = std::move (onCoverClicked);
    addAndMakeVisible (*coverButton);
}

void LibraryTileRow::resizedDerived (juce::Rectangle<int> bounds)
{
    auto r = bounds.toFloat();
    const float w = r.getWidth();
    const float h = r.getHeight();
    const auto place = [] (juce::Component& c, float x, float y, float width, float height) {
        c.setBounds ((int) std::lround (x), (int) std::lround (y), (int) std::lround (width),
                     (int) std::lround (height));
    };

    // The margins scale with the width: 710 pixels give 10 on the right and 12 on the left. Each
    // cut is capped at what is left.
    r.removeFromRight (juce::jmin (r.getWidth(), w / 71.0f));
    r.removeFromLeft (juce::jmin (r.getWidth(), 1.2f * w / 71.0f));

    // A 60-pixel row gets a 51-pixel cover after rounding. In a column too narrow for it, the
    // cover keeps its size and stays centred, overhanging both sides.
    const float cover = 0.84444f * h;
    const auto coverColumn = r.removeFromLeft (juce::jmin (r.getWidth(), cover));
    if (coverButton != nullptr)
        place (*coverButton, coverColumn.getX() + (coverColumn.getWidth() - cover) / 2.0f,
               r.getY() + (h - cover) / 2.0f, cover, cover);

    r.removeFromLeft (juce::jmin (r.getWidth(), 15.0f));

    const float more = 0.466667f * h;
    const auto moreColumn = r.removeFromRight (juce::jmin (r.getWidth(), more));
    place (moreButton, moreColumn.getX() + (moreColumn.getWidth() - more) / 2.0f, r.getY() + (h - more) / 2.0f, more,
           more);

    // Placed last, since its width is whatever the other cuts have left.
    place (nameLabel, r.getX(), r.getY(), r.getWidth(), h);
}
