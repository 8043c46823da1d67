#pragma once

#include "ui/framework/BrenvikOkCancelDialogContent.h"

/** The card of a message dialog: title from the kind of message, a 100 px
    message area and only the OK button. */
class MessageDialogContent : public BrenvikOkCancelDialogContent
{
public:
    MessageDialogContent (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree, VoidFunction okFunction,
                          VoidFunction cancelFunction);

    float getDragScrollableTextHeight() const override { return 100.0f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageDialogContent)
};
