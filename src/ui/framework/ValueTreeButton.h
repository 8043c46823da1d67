#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The click behaviour of buttons bound to a tree: a click calls the click
    function, when one is set, with a copy of the bound tree. */
class ValueTreeButton
{
public:
    using ClickFunction = std::function<void (juce::ValueTree)>;

    explicit ValueTreeButton (juce::Button& buttonToServe);
    virtual ~ValueTreeButton() = default;

    ClickFunction onTreeClick;
    juce::ValueTree tree;

private:
    juce::Button& button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeButton)
};
