/*
 * Puts two buttons with the same radio group number side by side, each taking half of the
 * component.
 */
#include "ui/settings/MajorMinorButtons.h"

#include "ui/framework/UiHelpers.h"

MajorMinorButtons::MajorMinorButtons()
{
    constexpr int scaleRadioGroup = 804637023;
    for (auto* b : { &majorButton, &minorButton })
        UiHelpers::setupRadioButton (*this, *b, scaleRadioGroup, b->getName(), scaleLookAndFeel, {}, false);
}

MajorMinorButtons::~MajorMinorButtons()
{
    // The look is declared after the buttons and so is destroyed before them; they have to let go
    // of it first.
    majorButton.setLookAndFeel (nullptr);
    minorButton.setLookAndFeel (nullptr);
}

void MajorMinorButtons::resized()
{
    auto area = getLocalBounds();
    // With an odd width the right button gets the spare pixel: 101 splits into 50 and 51.
    majorButton.setBounds (area.removeFromLeft (area.getWidth() / 2));
    minorButton.setBounds (area);
}
