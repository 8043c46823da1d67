#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The toggles and flags through which other components reach the song edit
    buffer: modified, save into the library, reload metadata, and whether the
    buffer was loaded or saved since the instrument connected. */
class SongEditBufferInterface : public ValueTreeWrapper
{
public:
    static const juce::Identifier SongEditBufferInterfaceId;
    static const juce::Identifier editBufferModifiedId;
    static const juce::Identifier saveEditBufferToLibraryId;
    static const juce::Identifier loadMetaDataFromLibraryId;
    static const juce::Identifier loadedOrSavedSinceConnectId;

    SongEditBufferInterface();
    ~SongEditBufferInterface() override = default;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;

    std::function<void (bool)> onEditBufferModified;
    std::function<void()> onSaveEditBufferToLibrary;
    std::function<void()> onLoadMetaDataFromLibrary;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongEditBufferInterface)
};
