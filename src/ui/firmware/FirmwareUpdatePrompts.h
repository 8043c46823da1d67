#pragma once

#include "device/link/CommProperties.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "foundation/LumoAppProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/NavigateOutProperty.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ViewController;

/** The UI flavour's firmware prompts: offers an update when the connected
    instrument's firmware is older than the feed's newest (or the instrument
    waits in its bootloader), starts it through the launcher, tells how an
    update ended, and shows the recovery message while the instrument is
    restored from a loader volume. All dialogs open on the message thread. */
class FirmwareUpdatePrompts
{
public:
    FirmwareUpdatePrompts (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~FirmwareUpdatePrompts();

    /** The view stack the dialogs open on; until set, nothing is shown. */
    void setViewController (ViewController* controller);

    void displayFirmwareUpdatePromptIfNeeded();
    void promptForFirmwareUpdate();
    void startUpdate();
    void handleFirmwareUploadStatusChange (const juce::String& status);

    /** Names of the onboarding views, which offer the update themselves: with
        one on top, version and feed changes raise no prompt. */
    juce::StringArray onboardingViewNames { "PowerOnView" };

private:
    struct DialogText
    {
        juce::String title, description, okText, cancelText;
        std::function<void()> okAction, cancelAction;
        bool hasOk = true, hasCancel = false;
    };

    void openDialog (const DialogText& text, NavigateOutProperty::Id navigateOut,
                     NavigateOutProperty::Id navigateOutFromCancel);
    bool isOnboardingOnTop() const;
    std::function<void()> startUpdateAction();
    juce::String topViewName() const;

    juce::ValueTree runtimeDeviceTree;
    juce::Component::SafePointer<ViewController> viewController;
    CommProperties commProperties;
    FirmwareUpdateProperties firmwareUpdateProperties;
    LumoAppProperties appProperties;
    MessageThreadPoster poster; // last: prompts still queued are dropped first

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareUpdatePrompts)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdatePrompts)
};
