/*
 * Routes the button's onClick to onTreeClick, reading both function and tree at click time.
 */
#include "ui/framework/ValueTreeButton.h"

ValueTreeButton::ValueTreeButton (juce::Button& buttonToServe) : button (buttonToServe)
{
    button.onClick = [this]
    {
        if (onTreeClick)
            onTreeClick (tree);
    };
}
