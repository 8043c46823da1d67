#pragma once

#include "foundation/MessageThreadPoster.h"
#include "ui/framework/BrenvikDialog.h"

/** The view "New Song Dialog", opened by the song library's "New Song" row. */
class NewSongDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "New Song Dialog"

    NewSongDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                   const juce::ValueTree& runtimeDeviceTree);

private:
    MessageThreadPoster poster; // last: a going back still queued is dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewSongDialog)
};
