#pragma once

#include "ui/framework/BrenvikFullViewWithBack.h"

/** The view "Device Songs": a page with a back button that shows its own
    name as a caption in its top fifth, standing for a list of the
    instrument's songs. */
class DeviceSongsView : public BrenvikFullViewWithBack
{
public:
    static const juce::String BrenvikViewName; // "Device Songs"

    DeviceSongsView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                     const juce::ValueTree& runtimeDeviceTree);

    void resizedDerived() override;

    juce::Label titleLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSongsView)
};
