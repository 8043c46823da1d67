#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Share Song": exports the song its view properties carry. */
class ShareDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName; // "Share Song"

    ShareDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShareDialog)
};
