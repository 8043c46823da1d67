#pragma once

#include "ui/framework/RegularFontLabelLookAndFeel.h"
#include "ui/framework/ValueTreeImageButton.h"
#include "ui/library/ValueTreeDrawableButton.h"

#include <memory>

/** One library entry inside a tile list: a cover that reacts to clicks, the
    entry's name and a "more" button that opens the entry's actions. The two
    shapes (rows and grid tiles) place these parts; the concrete tiles fill
    them from their entry. */
class LibraryTileBase : public juce::Component
{
public:
    using TreeCallback = ValueTreeButton::ClickFunction;

    static const juce::Colour selectedColour; // 0xff1ebeff

    LibraryTileBase (const juce::ValueTree& firstTree, const juce::ValueTree& secondTree,
                     TreeCallback onMoreClicked);
    ~LibraryTileBase() override;

    /** The tree of the entry the tile shows. */
    virtual juce::ValueTree getLibraryEntryVT() = 0;

    /** Places the tile's parts in the area; nothing in the base. */
    virtual void resizedDerived (juce::Rectangle<int>) {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Marks the tile as showing the active entry; repaints on a change. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const { return selected; }

    juce::ValueTree firstTree, secondTree;
    juce::Label nameLabel;
    ValueTreeDrawableButton moreButton { "ValueTreeDrawableButton", juce::DrawableButton::ImageFitted };
    std::unique_ptr<ValueTreeImageButton> coverButton;
    RegularFontLabelLookAndFeel labelLookAndFeel;

protected:
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileBase)
};
