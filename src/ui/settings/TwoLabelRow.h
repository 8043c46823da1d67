#pragma once

#include "ui/settings/LabelWithRegularFont.h"

#include <functional>

/** A settings row with a name on the left and a value on the right. Every
    release of a press on the row, by any mouse button, reaches onMouseUp; the
    owner decides from the event whether to act. */
class TwoLabelRow : public juce::Component
{
public:
    explicit TwoLabelRow (const juce::String& name);

    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

    static inline const juce::Colour valueColour { 0x78ffffff };

    std::function<void (const juce::MouseEvent&)> onMouseUp;
    LabelWithRegularFont nameLabel;
    LabelWithRegularFont valueLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoLabelRow)
};
