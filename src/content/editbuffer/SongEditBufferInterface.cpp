/*
 * Turns property changes on the interface tree into calls of the matching callback members. A
 * component writes a property, the listener call lands in valueTreePropertyChanged, and the
 * callback runs if one is set; loadedOrSavedSinceConnect has no callback and is only stored.
 */
#include "content/editbuffer/SongEditBufferInterface.h"

const juce::Identifier SongEditBufferInterface::SongEditBufferInterfaceId ("SongEditBufferInterface");
const juce::Identifier SongEditBufferInterface::editBufferModifiedId ("editBufferModified");
const juce::Identifier SongEditBufferInterface::saveEditBufferToLibraryId ("saveEditBufferToLibrary");
const juce::Identifier SongEditBufferInterface::loadMetaDataFromLibraryId ("loadMetaDataFromLibrary");
const juce::Identifier SongEditBufferInterface::loadedOrSavedSinceConnectId ("loadedOrSavedSinceConnect");

SongEditBufferInterface::SongEditBufferInterface() : ValueTreeWrapper (SongEditBufferInterfaceId) {}

void SongEditBufferInterface::initValueTree()
{
    setValue (false, editBufferModifiedId, false);
}

void SongEditBufferInterface::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == editBufferModifiedId)
    {
        if (onEditBufferModified)
            onEditBufferModified ((bool) valueTree.getProperty (editBufferModifiedId));
    }
    else if (id == saveEditBufferToLibraryId)
    {
        // The property works as a trigger: its value is not read, so a change in either direction
        // asks for a save.
        if (onSaveEditBufferToLibrary)
            onSaveEditBufferToLibrary();
    }
    else if (id == loadMetaDataFromLibraryId)
    {
        if (onLoadMetaDataFromLibrary)
            onLoadMetaDataFromLibrary();
    }
}
