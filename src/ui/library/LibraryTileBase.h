#pragma once

#include "ui/framework/ValueTreeImageButton.h"
#include "ui/library/ValueTreeDrawableButton.h"
#include "ui/library/ValueTreeImageButtonWithColourSwatch.h"

#include <memory>

/** One library entry inside a tile list: a cover that reacts to clicks, the
    entry's name and a "more" button that opens the entry's actions. The two
    shapes (rows and grid tiles) place these parts; the concrete tiles fill
    them from their entry. Every tile shares its looks: one per name height
    and one per kind of cover, each keeping the covers it drew; they last
    until the framework shuts down, so a screen opened again finds its covers
    drawn. Message thread only. */
class LibraryTileBase : public juce::Component
{
public:
    using TreeCallback = ValueTreeButton::ClickFunction;
    using SwatchLook = ValueTreeImageButtonWithColourSwatch::RoundedRectangleImageButtonWithColourSwatchLnF;

    static const juce::Colour selectedColour; // 0xff1ebeff

    LibraryTileBase (const juce::ValueTree& firstTree, const juce::ValueTree& secondTree, TreeCallback onMoreClicked);
    ~LibraryTileBase() override;

    /** The tree of the entry the tile shows. */
    virtual juce::ValueTree getLibraryEntryVT() = 0;

    /** Shows another entry of its list instead, as a list reuses the tiles
        that left the view; false when the tile cannot, and the list builds
        one for the entry. */
    virtual bool rebindTo (const juce::ValueTree&) { return false; }

    /** Places the tile's parts in the area; nothing in the base. */
    virtual void resizedDerived (juce::Rectangle<int>) {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Marks the tile as showing the active entry; repaints on a change. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const { return selected; }

    /** The name's font height. */
    void setNameFontHeight (float height);

    /** The shared looks of the covers: rows' (corner 6, frame 1.3) and
        presets' (the same frame with the part's swatch and marks). */
    ValueTreeImageButton::RoundedRectangleImageButtonLnF& getRowCoverLook();
    SwatchLook& getPresetCoverLook();

    juce::ValueTree firstTree, secondTree;
    juce::Label nameLabel;
    ValueTreeDrawableButton moreButton { "ValueTreeDrawableButton", juce::DrawableButton::ImageFitted };
    std::unique_ptr<ValueTreeImageButton> coverButton;

protected:
    bool selected = false;

private:
    struct SharedLooks;
    static SharedLooks& looks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileBase)
};
