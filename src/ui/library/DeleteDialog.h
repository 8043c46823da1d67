#pragma once

#include "content/library/MediaEntry.h"
#include "ui/framework/BrenvikDialog.h"

/** "Delete Dialog": asks whether to delete one library item, a preset or a
    song, and deletes it on this computer and on the connected instrument. */
class DeleteDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "Delete Dialog"

    DeleteDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                  const juce::ValueTree& runtimeDeviceTree);
    ~DeleteDialog() override;

    /** The description that opens the dialog for the item; leaving it also
        closes the view that opened it. */
    static juce::ValueTree createKVP (const MediaEntry& entry);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteDialog)
};
