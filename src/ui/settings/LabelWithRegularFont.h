#pragma once

#include "ui/framework/RegularFontLabelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A caption or value text of a settings row, drawn in the regular house
    typeface, without a border. */
class LabelWithRegularFont : public juce::Label
{
public:
    static constexpr float defaultFontHeight = 19.0f;

    LabelWithRegularFont (const juce::String& text, juce::Justification justification,
                          float fontHeight = defaultFontHeight);
    ~LabelWithRegularFont() override;

private:
    RegularFontLabelLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelWithRegularFont)
};
