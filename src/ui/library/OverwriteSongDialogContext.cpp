/*
 * Carries a song name and two callables through a value tree by storing the callables as registry
 * tokens. The setters write a token and the getters look it up when called, so the registry entry
 * must still be alive at that moment.
 */
#include "ui/library/OverwriteSongDialogContext.h"

const juce::Identifier OverwriteSongDialogContext::OverwriteSongDialogContextId ("OverwriteSongDialogContext");
const juce::Identifier OverwriteSongDialogContext::SongNamePropertyId ("SongName");
const juce::Identifier OverwriteSongDialogContext::OverwriteFunctionPointerPropertyId ("overwriteFunctionPointer");
const juce::Identifier OverwriteSongDialogContext::CancelFunctionPointerPropertyId ("cancelFunctionPointer");

OverwriteSongDialogContext::OverwriteSongDialogContext() : ValueTreeWrapper (OverwriteSongDialogContextId) {}

void OverwriteSongDialogContext::initValueTree()
{
    // Only the name gets a default. The function properties stay absent until their setters run,
    // and the getters then find no function.
    setValue (juce::String(), SongNamePropertyId, false);
}

void OverwriteSongDialogContext::setSongName (const juce::String& name)
{
    setValue (name, SongNamePropertyId, false);
}

void OverwriteSongDialogContext::setOverwriteFunction (const CallableRegistry::Entry& entry)
{
    // Only the token is kept: storing it does not prolong the life of the entry.
    setValue (entry.getToken(), OverwriteFunctionPointerPropertyId, false);
}

void OverwriteSongDialogContext::setCancelFunction (const CallableRegistry::Entry& entry)
{
    setValue (entry.getToken(), CancelFunctionPointerPropertyId, false);
}

CallableRegistry::Callable OverwriteSongDialogContext::getOverwriteFunction() const
{
    return CallableRegistry::find (valueTree.getProperty (OverwriteFunctionPointerPropertyId));
}

CallableRegistry::Callable OverwriteSongDialogContext::getCancelFunction() const
{
    return CallableRegistry::find (valueTree.getProperty (CancelFunctionPointerPropertyId));
}
