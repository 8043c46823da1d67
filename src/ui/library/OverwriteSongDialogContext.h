#pragma once

#include "foundation/CallableRegistry.h"
#include "foundation/ValueTreeWrapper.h"

/** What the overwrite-song question shows and runs: the name of the song
    that already exists and the opener's two functions. Placed under the
    dialog's view-properties tree by whoever opens the dialog.

    The function properties hold tokens of the process-local
    CallableRegistry, never addresses: 0, a missing property or a token
    without a live entry read as no function, so a stale or foreign record
    runs nothing. */
class OverwriteSongDialogContext : public ValueTreeWrapper
{
public:
    static const juce::Identifier OverwriteSongDialogContextId;       // "OverwriteSongDialogContext"
    static const juce::Identifier SongNamePropertyId;                 // "SongName"
    static const juce::Identifier OverwriteFunctionPointerPropertyId; // "overwriteFunctionPointer"
    static const juce::Identifier CancelFunctionPointerPropertyId;    // "cancelFunctionPointer"

    OverwriteSongDialogContext();

    /** Writes the name, telling other listeners only. */
    void setSongName (const juce::String& name);
    juce::String getSongName() const { return valueTree.getProperty (SongNamePropertyId).toString(); }

    /** Store the entry's token; the opener keeps the entry alive until the
        navigation that builds the dialog has returned. */
    void setOverwriteFunction (const CallableRegistry::Entry& entry);
    void setCancelFunction (const CallableRegistry::Entry& entry);

    /** Copies of the registered functions; empty when there is none. */
    CallableRegistry::Callable getOverwriteFunction() const;
    CallableRegistry::Callable getCancelFunction() const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteSongDialogContext)
};
