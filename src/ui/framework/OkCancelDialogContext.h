#pragma once

#include "foundation/CallableRegistry.h"
#include "foundation/ValueTreeWrapper.h"

/** What an OK/Cancel dialog shows and runs: title, description, the two
    button texts and the two functions. Placed under the dialog's
    view-properties tree by whoever opens the dialog.

    The function properties hold tokens of the process-local CallableRegistry,
    never addresses: 0, a missing property or a token without a live entry
    read as an empty function, so a stale or foreign record runs nothing. */
class OkCancelDialogContext : public ValueTreeWrapper
{
public:
    static const juce::Identifier OkCancelDialogContextId;
    static const juce::Identifier TitlePropertyId;
    static const juce::Identifier DescriptionPropertyId;
    static const juce::Identifier OkButtonTextPropertyId;
    static const juce::Identifier CancelButtonTextPropertyId;
    static const juce::Identifier OkFunctionPointerPropertyId;
    static const juce::Identifier CancelFunctionPointerPropertyId;

    OkCancelDialogContext();

    void setTitle (const juce::String& text);
    void setDescription (const juce::String& text);
    void setOkButtonText (const juce::String& text);
    void setCancelButtonText (const juce::String& text);

    /** Store the entry's token; the opener keeps the entry alive until the
        navigation that builds the dialog has returned. */
    void setOkFunction (const CallableRegistry::Entry& entry);
    void setCancelFunction (const CallableRegistry::Entry& entry);

    juce::String getTitle() const { return valueTree.getProperty (TitlePropertyId).toString(); }
    juce::String getDescription() const { return valueTree.getProperty (DescriptionPropertyId).toString(); }
    juce::String getOkButtonText() const { return valueTree.getProperty (OkButtonTextPropertyId).toString(); }
    juce::String getCancelButtonText() const { return valueTree.getProperty (CancelButtonTextPropertyId).toString(); }

    /** Copies of the registered functions; empty when there is none. */
    CallableRegistry::Callable getOkFunction() const;
    CallableRegistry::Callable getCancelFunction() const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkCancelDialogContext)
};
