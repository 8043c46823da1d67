#pragma once

#include "device/link/CommProperties.h"
#include "firmware/FirmwareUpdateProperties.h"
#include "ui/home/DrawableInEllipse.h"
#include "ui/home/FirmwareUpdateButton.h"
#include "ui/home/OnboardingViewCanGoBack.h"

/** Onboarding step 03: a newer firmware exists; the block's link starts the
    update. */
class FirmwareUpdateView : public OnboardingViewCanGoBack
{
public:
    static const juce::String BrenvikViewName; // "FirmwareUpdateView"
    static const juce::String text;

    FirmwareUpdateView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                        const juce::ValueTree& runtimeDeviceTree);

    bool isBlockButtonVisible() override { return true; }
    void resizedDerived() override;
    juce::Colour getBackgroundColour() override { return juce::Colour (0xffffa019); }
    juce::Component& getDrawable() override { return image; }

    FirmwareUpdateButton& getBlock() { return block; }

    /** Whether the update service knows a firmware newer than the installed
        one; false while there is no service or its feed has not been read. */
    static bool isUpdateAvailableFor (const juce::String& installedVersion);

private:
    /** Launches the online update when the feed has a newer firmware. */
    void launchUpdate();

    DrawableInEllipse image;
    FirmwareUpdateButton block;
    FirmwareUpdateProperties firmwareUpdateProperties;
    CommProperties commProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateView)
};
