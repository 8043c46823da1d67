#pragma once

#include "foundation/MessageThreadPoster.h"
#include "foundation/ValueTreeWrapper.h"
#include "ui/framework/ButtonRowLookAndFeel.h"
#include "ui/settings/LabelWithRegularFont.h"

#include <memory>
#include <vector>

/** A settings row with a caption above one row of radio buttons, one per
    text, the first selected at the start. Subclasses bind the buttons to a
    setting of the instrument. */
class LabelAndMultipleButtons : public juce::Component
{
public:
    static constexpr int radioGroupId = 1801249519;

    /** The texts must hold at least one button text. */
    LabelAndMultipleButtons (const juce::String& caption, const juce::StringArray& buttonTexts);
    ~LabelAndMultipleButtons() override;

    void resized() override;

    /** Index of the selected button, -1 when none is. */
    int getSelectedIndex() const;

    /** Selects a button without notification; an index outside the row changes nothing. */
    void selectButton (int index);

protected:
    /** Makes button i write values[i] to the property through the record,
        unheard by the record itself; buttons beyond either list get nothing. */
    void writeOnClick (ValueTreeWrapper& record, const juce::Identifier& property, const std::vector<int>& values);

    /** Selects the button on the message thread (at once when called there),
        unless the row is gone by then; -1 keeps the selection. Callable from
        any thread. */
    void selectOnMessageThread (int index);

public:
    LabelWithRegularFont label;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    ButtonRowLookAndFeel buttonLookAndFeel;

private:
    MessageThreadPoster poster; // last: selections still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelAndMultipleButtons)
};
