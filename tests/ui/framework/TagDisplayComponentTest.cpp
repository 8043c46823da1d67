/*
 * Lays out tags in a 400 by 70 px component and checks the labels' positions and sizes, the
 * wrapping of a long tag, and that an empty list removes every label and child component.
 */
#include "ui/framework/TagDisplayComponent.h"

#include <gtest/gtest.h>

TEST (TagDisplayComponent, ChipsRunDownAColumnThenStartTheNext)
{
    TagDisplayComponent tags;
    tags.setSize (400, 70);
    tags.setTags ({ "#bass", "#deep", "#warm" });
    const auto& labels = tags.getTagLabels();
    ASSERT_EQ (labels.size(), 3);

    // Copies of the bounds, so a can still be compared after the next setTags replaces the labels.
    const auto a = labels[0]->getBounds(), b = labels[1]->getBounds(), c = labels[2]->getBounds();
    // Two chips have to fit in the 70 px, or the third would not be the one that starts the next
    // column.
    ASSERT_LE (a.getHeight() + b.getHeight(), 70);
    EXPECT_EQ (a.getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (b.getPosition(), juce::Point<int> (0, a.getHeight()));
    EXPECT_EQ (c.getPosition(), juce::Point<int> (juce::jmax (a.getWidth(), b.getWidth()) + 10, 0));
    EXPECT_EQ (labels[0]->getText(), "#bass");

    // A tag wider than 128 px wraps onto balanced lines.
    tags.setTags ({ "#a-very-long-tag with several words that will never fit on one line" });
    ASSERT_EQ (labels.size(), 1);
    EXPECT_LE (labels[0]->getWidth(), 138);
    EXPECT_GT (labels[0]->getHeight(), a.getHeight());

    tags.setTags ({});
    EXPECT_EQ (labels.size(), 0);
    EXPECT_EQ (tags.getNumChildComponents(), 0);
}
