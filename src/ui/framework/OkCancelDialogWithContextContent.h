#pragma once

#include "ui/framework/BrenvikOkCancelDialogContent.h"

/** The card of the OK/Cancel dialog: it copies the opener's two functions
    from the context record while it is built, shows a button only for a
    function that is set, and runs that function before the navigate-out. */
class OkCancelDialogWithContextContent : public BrenvikOkCancelDialogContent
{
public:
    OkCancelDialogWithContextContent (const juce::ValueTree& viewPropertiesTree,
                                      const juce::ValueTree& persistentDeviceTree,
                                      const juce::ValueTree& runtimeDeviceTree, VoidFunction okNavigateOut,
                                      VoidFunction cancelNavigateOut);

protected:
    VoidFunction okFunction;
    VoidFunction cancelFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OkCancelDialogWithContextContent)
};
