#pragma once

#include "ui/framework/BrenvikDialog.h"

/** Tells the user something and offers one button, "OK", which leaves the
    dialog by its navigate-out rule. Opened with a MessageDialogProperties
    record under its view properties. */
class MessageDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    MessageDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                   const juce::ValueTree& runtimeDeviceTree);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageDialog)
};
