#pragma once

#include "ui/framework/BrenvikOkCancelDialogContent.h"

/** The overwrite-song question: "Overwrite <name>", OVERWRITE runs the
    opener's overwrite function (the opener's flow closes the card), CANCEL
    runs the opener's cancel function and then goes back. The close action
    (a click outside the card) only goes back. */
class OverwriteSongDialogContent : public BrenvikOkCancelDialogContent
{
public:
    OverwriteSongDialogContent (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                                const juce::ValueTree& runtimeDeviceTree, VoidFunction okFunction,
                                VoidFunction goBackFunction);

    VoidFunction overwriteFunction;
    VoidFunction cancelFunction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteSongDialogContent)
};
