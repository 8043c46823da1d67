#pragma once

#include "ui/framework/BrenvikDialog.h"
#include "ui/framework/ViewController.h"

/** The dialog that shows a spinner and the instrument state's progress text
    while a long operation runs. It has no buttons and ignores back requests
    from user input; only hideProgressDialog (or another navigation) removes
    it. */
class ProgressDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    ProgressDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                    const juce::ValueTree& runtimeDeviceTree);

    /** Logs "closed Progress Dialog", however the dialog left: gone back,
        taken along by a close, or deleted with the views under it. */
    ~ProgressDialog() override;

    bool shouldIgnoreGoBackInputEvent() override { return true; }

    /** Writes the progress text and opens the dialog. Callable from any
        thread: off the message thread the text is written there, before the
        dialog opens, so the tree is touched on the message thread only. With
        no view controller only the text is written (and the handle is 0).
        The handle names this dialog for hideProgressDialog. */
    static ViewController::ProgressHandle showProgressDialog (ViewController* controller,
                                                              const juce::ValueTree& runtimeDeviceTree,
                                                              const juce::String& message,
                                                              NavigateOutProperty::Id navigateOut);

    /** Changes the progress text of a shown dialog from any thread; the write
        reaches the tree on the message thread, in order with the calls above. */
    static void updateProgressMessage (const juce::ValueTree& runtimeDeviceTree, const juce::String& message);

    /** Clears the progress text and closes the dialog that the handle's
        showProgressDialog opened. Callable from any thread, as
        showProgressDialog. */
    static void hideProgressDialog (ViewController* controller, const juce::ValueTree& runtimeDeviceTree,
                                    ViewController::ProgressHandle handle);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressDialog)
};
