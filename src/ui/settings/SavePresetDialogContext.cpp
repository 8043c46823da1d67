/*
 * Writes a registry entry's token into the dialog's tree and looks the callable up afresh at each
 * read, so no copy is cached here.
 */
#include "ui/settings/SavePresetDialogContext.h"

const juce::Identifier SavePresetDialogContext::PreviewFunctionPointerPropertyId ("PreviewFunctionPointerProperty");

void SavePresetDialogContext::setPreviewFunction (const PreviewEntry& entry)
{
    setValue (entry.getToken(), PreviewFunctionPointerPropertyId, false);
}

SavePresetDialogContext::PreviewFunction SavePresetDialogContext::getPreviewFunction() const
{
    return CallableRegistry::findAs<PreviewFunction> (valueTree.getProperty (PreviewFunctionPointerPropertyId));
}
