#pragma once

#include "foundation/ValueTreeWrapper.h"
#include "ui/framework/NavigateOutProperty.h"

/** Hands a song to a dialog opened about it (share, tempo, key): a
    "SongEntryInfo" child of the dialog's view properties whose
    "valueTreePointer" holds a reference to the song's tree. The reference is
    an object of this process held by the property, never an address, so a
    description built later, re-navigated or holding a plain number finds
    no song. Dialogs that receive it copy the song while they are built. */
class SongEntryContext : public ValueTreeWrapper
{
public:
    static const juce::Identifier SongEntryContextId;         // "SongEntryInfo"
    static const juce::Identifier ValueTreePointerPropertyId; // "valueTreePointer"

    SongEntryContext();

    /** The view properties of the named dialog (a transparent bottom sheet
        with that navigate-out and "Uuid") carrying the song. */
    static juce::ValueTree getKvpWithSongEntryContext (const juce::String& viewName, const juce::Uuid& uuid,
                                                       const juce::ValueTree& song,
                                                       NavigateOutProperty::Id navigateOut);

    /** The song a dialog's view properties carry; invalid when they carry none. */
    static juce::ValueTree getSongTree (const juce::ValueTree& viewProperties);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongEntryContext)
};
