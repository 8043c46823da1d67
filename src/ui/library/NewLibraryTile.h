#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/library/LibraryTileRow.h"

/** The "New Song" row that heads the song list: a "+" in place of the
    cover, whose click hands a fresh song tree to the new-song callback. It
    stands for no library entry, so removing an entry never removes it. */
class NewLibraryTile : public LibraryTileRow
{
public:
    /** Fills the whole button as a rounded rectangle in the button's colour. */
    class BackgroundButtonLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override;
    };

    static const juce::Identifier dummyTreeId; // "NewEntryComponentDummyTree"

    NewLibraryTile (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree,
                    TreeCallback newSongCallback);
    ~NewLibraryTile() override;

    juce::ValueTree getLibraryEntryVT() override { return juce::ValueTree (dummyTreeId); }
    void resizedDerived (juce::Rectangle<int> area) override;

    BackgroundButtonLookAndFeel backgroundLookAndFeel;
    ValueTreeDrawableButton plusButton { "plusButton", juce::DrawableButton::ImageOnButtonBackground };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewLibraryTile)
};
