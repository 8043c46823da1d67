/*
 * Carries the texts and functions of an OK/Cancel dialog through a value tree from the opener to
 * the dialog's content. Texts are stored directly, functions as registry tokens that are looked up
 * on reading, so the matching entries must still be alive when the content is built.
 */
#include "ui/framework/OkCancelDialogContext.h"

const juce::Identifier OkCancelDialogContext::OkCancelDialogContextId ("OkCancelDialogContext");
const juce::Identifier OkCancelDialogContext::TitlePropertyId ("title");
const juce::Identifier OkCancelDialogContext::DescriptionPropertyId ("description");
const juce::Identifier OkCancelDialogContext::OkButtonTextPropertyId ("okButtonText");
const juce::Identifier OkCancelDialogContext::CancelButtonTextPropertyId ("cancelButtonText");
const juce::Identifier OkCancelDialogContext::OkFunctionPointerPropertyId ("okFunctionPointer");
const juce::Identifier OkCancelDialogContext::CancelFunctionPointerPropertyId ("cancelFunctionPointer");

OkCancelDialogContext::OkCancelDialogContext() : ValueTreeWrapper (OkCancelDialogContextId) {}

// The defaults name both buttons but set no function. The content hides a button whose function is
// empty, so an opener gets only the buttons it sets a function for.
void OkCancelDialogContext::initValueTree()
{
    setTitle ({});
    setDescription ({});
    setOkButtonText ("OK");
    setCancelButtonText ("CANCEL");
}

void OkCancelDialogContext::setTitle (const juce::String& text)
{
    setValue (text, TitlePropertyId, false);
}

void OkCancelDialogContext::setDescription (const juce::String& text)
{
    setValue (text, DescriptionPropertyId, false);
}

void OkCancelDialogContext::setOkButtonText (const juce::String& text)
{
    setValue (text, OkButtonTextPropertyId, false);
}

void OkCancelDialogContext::setCancelButtonText (const juce::String& text)
{
    setValue (text, CancelButtonTextPropertyId, false);
}

void OkCancelDialogContext::setOkFunction (const CallableRegistry::Entry& entry)
{
    // The tree holds just the token and does not keep the entry alive.
    setValue (entry.getToken(), OkFunctionPointerPropertyId, false);
}

void OkCancelDialogContext::setCancelFunction (const CallableRegistry::Entry& entry)
{
    // Left unset, this makes a dialog without a Cancel button.
    setValue (entry.getToken(), CancelFunctionPointerPropertyId, false);
}

CallableRegistry::Callable OkCancelDialogContext::getOkFunction() const
{
    // The lookup happens on each call. The content calls this once and keeps the copy, so a click
    // still works after the entry has gone.
    return CallableRegistry::find (valueTree.getProperty (OkFunctionPointerPropertyId));
}

CallableRegistry::Callable OkCancelDialogContext::getCancelFunction() const
{
    return CallableRegistry::find (valueTree.getProperty (CancelFunctionPointerPropertyId));
}
