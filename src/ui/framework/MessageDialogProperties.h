#pragma once

#include "foundation/ValueTreeWrapper.h"
#include "ui/framework/EnumStringMapper.h"

/** What a message dialog shows: the message, the kind of message and, for
    the custom kind, the title. Placed under the dialog's view-properties tree
    by whoever opens the dialog. */
class MessageDialogProperties : public ValueTreeWrapper
{
public:
    enum DialogType
    {
        message = 0,
        error = 1,
        custom = 2
    };

    static const juce::Identifier MessageDialogId;
    static const juce::Identifier MessagePropertyId;
    static const juce::Identifier DialogTypePropertyId;
    static const juce::Identifier CustomHeaderPropertyId;

    MessageDialogProperties();

    void setMessage (const juce::String& text);
    void setDialogType (DialogType type);

    /** Makes the dialog the custom kind with this title. */
    void setHeaderText (const juce::String& text);

    /** The stored kind; a text that is none of the three reads as message. */
    DialogType getDialogType() const;

    juce::String getMessage() const { return valueTree.getProperty (MessagePropertyId).toString(); }
    juce::String getHeaderText() const { return valueTree.getProperty (CustomHeaderPropertyId).toString(); }

protected:
    void initValueTree() override;

private:
    const juce::String messageText { "message" };
    const juce::String errorText { "error" };
    const juce::String customText { "custom" };
    const EnumStringMapper<DialogType> mapper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageDialogProperties)
};
