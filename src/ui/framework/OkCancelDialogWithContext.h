#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The OK/Cancel dialog opened through an OkCancelDialogContext under its
    view properties: it runs the opener's function for the button pressed and
    then leaves by the view's navigate-out rule for OK or for Cancel. */
class OkCancelDialogWithContext : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    OkCancelDialogWithContext (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                               const juce::ValueTree& runtimeDeviceTree);

    /** How the dialog leaves itself after Cancel, following its
        "NavigateOutFromCancel". */
    NavigateOutFunction extractCancelNavigateOut();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkCancelDialogWithContext)
};
