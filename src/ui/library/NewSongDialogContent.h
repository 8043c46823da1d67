#pragma once

#include "ui/framework/BrenvikOkCancelDialogContent.h"

/** The new-song question: it warns that a new song replaces the
    instrument's unsaved song. SEND TO LUMO creates no song yet: it says so
    in a message over the card. CANCEL, the close button and a click outside
    the card go back. */
class NewSongDialogContent : public BrenvikOkCancelDialogContent
{
public:
    static const juce::String unsupportedMessage; // "Unsupported operation!!!"

    NewSongDialogContent (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree, VoidFunction okFunction,
                          VoidFunction goBackFunction);

private:
    void showUnsupportedMessage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewSongDialogContent)
};
