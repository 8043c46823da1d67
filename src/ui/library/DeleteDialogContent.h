#pragma once

#include "content/library/DirectoryCounters.h"
#include "content/library/MediaLocations.h"
#include "ui/framework/BrenvikOkCancelDialogContent.h"

/** The card of "Delete Dialog": "Delete XYZ", the question, CANCEL and
    DELETE. DELETE removes the item's local file, the instrument's copy when
    the index knows one on the instrument connected now, its index record
    and its library entry, and marks the instrument's folder change as the
    application's own so that no rescan follows. */
class DeleteDialogContent : public BrenvikOkCancelDialogContent
{
public:
    static const juce::Identifier nameId; // "name", the item's name in the view description

    DeleteDialogContent (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                         const juce::ValueTree& runtimeDeviceTree, VoidFunction okFunction,
                         VoidFunction cancelFunction);
    ~DeleteDialogContent() override;

    /** The instrument folder and file name of a copy at the url: none when
        the url is not on that instrument or names no single file. */
    static std::pair<juce::String, juce::String> getDeviceFolderAndName (const juce::URL& url,
                                                                         const juce::String& serialNumber);

    /** The preset folder of the part, or "/Songs". */
    static juce::String getFallbackFolder (bool isSong, LumoMode::ModeId activePart);

    juce::Uuid entryUuid;
    bool isSong = false;
    DirectoryCounters directoryCounters;

private:
    void deleteEntry();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteDialogContent)
};
