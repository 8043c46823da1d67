/*
 * Stacks buttons and a label as bands whose heights are fractions of the width. The constructor
 * creates the children without click actions. resized cuts the bands from the top down, and
 * getNeededHeight adds up the same fractions, so a change to one has to be made in the other.
 */
#include "ui/home/ExploreViewContent.h"

#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/UiHelpers.h"

namespace
{
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int height)
{
    // Once the area is used up, later bands get a height of zero.
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}
} // namespace

ExploreViewContent::ExploreViewContent()
{
    UiHelpers::setupButton (*this, whatsNewButton, "What's New", {});

    madeByYouLabel.setBorderSize (juce::BorderSize<int> (0));
    madeByYouLabel.setText ("Made by you", juce::dontSendNotification);
    addAndMakeVisible (madeByYouLabel);
    madeByYouLabel.setFont (BrenvikLookAndFeel::getBoldFont().withHeight (26.0f));
    madeByYouLabel.setJustificationType (juce::Justification::left);

    for (int i = 0; i < songRowLength; ++i)
        UiHelpers::setupButton (*this, *songRow.add (new juce::TextButton()), "My Song" + juce::String (i), {});

    UiHelpers::setupButton (*this, viewAllSongsButton, "View all songs", {});
    UiHelpers::setupButton (*this, tutorialsButton, "Tutorials", {});
}

int ExploreViewContent::getNeededHeight (int width)
{
    // Each term is rounded down on its own, as the cuts in resized are: 300 gives 150 + 15 + 25 +
    // 100 + 30 + 15 + 150 = 485.
    return width / 2 + width / 20 + width / 12 + width / 3 + width / 10 + width / 20 + width / 2;
}

void ExploreViewContent::resized()
{
    const auto w = getWidth();
    auto area = getLocalBounds();

    whatsNewButton.setBounds (cutTop (area, w / 2));
    cutTop (area, w / 20);
    madeByYouLabel.setBounds (cutTop (area, w / 12));
    auto row = cutTop (area, w / 3);
    // Five buttons of w / 5 can leave up to four pixels free at the right.
    for (auto* button : songRow)
        button->setBounds (row.removeFromLeft (juce::jmin (w / 5, row.getWidth())));
    viewAllSongsButton.setBounds (cutTop (area, w / 10));
    cutTop (area, w / 20);
    tutorialsButton.setBounds (cutTop (area, w / 2));
}
