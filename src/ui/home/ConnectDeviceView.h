#pragma once

#include "device/link/CommProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/home/ConnectionButtons.h"
#include "ui/home/DrawableInEllipse.h"
#include "ui/home/OnboardingViewCanGoBack.h"

/** Onboarding step 02: choose USB or Bluetooth and connect. When the
    instrument reports its firmware version while this page is on top, the
    page moves on by itself: to the update page when the update feed has a
    newer firmware, else home. */
class ConnectDeviceView : public OnboardingViewCanGoBack
{
public:
    static const juce::String BrenvikViewName; // "ConnectDeviceView"
    static const juce::String text;

    ConnectDeviceView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree);
    ~ConnectDeviceView() override;

    bool isBlockButtonVisible() override { return true; }
    void resizedDerived() override;
    juce::Colour getBackgroundColour() override { return juce::Colour (0xff5028f5); }
    juce::Component& getDrawable() override { return image; }

    /** To the update page when the installed firmware is older than the
        feed's newest, else home. */
    void navigateToNext();

    ConnectionButtons& getBlock() { return block; }

private:
    /** A new firmware version: move on if this page is on top and connected. */
    void firmwareVersionChanged();

    DrawableInEllipse image;
    ConnectionButtons block;
    CommProperties commProperties;
    // Last: queued calls are dropped once the page is gone.
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectDeviceView)
};
