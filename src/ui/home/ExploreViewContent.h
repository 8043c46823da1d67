#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling content of the explore page: the "What's New" tile, the
    "Made by you" row of five song buttons, "View all songs" and the
    "Tutorials" tile. The page wires the buttons' actions. */
class ExploreViewContent : public juce::Component
{
public:
    static constexpr int songRowLength = 5;

    ExploreViewContent();

    void resized() override;

    /** Height the bands need for a content width: 97/60 of it. */
    static int getNeededHeight (int width);

    juce::Label madeByYouLabel;
    juce::TextButton whatsNewButton, viewAllSongsButton, tutorialsButton;
    juce::OwnedArray<juce::TextButton> songRow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExploreViewContent)
};
