#pragma once

#include "ui/framework/DarkBrenvikDialogContent.h"
#include "ui/settings/HardwareSettingsDialogViewportContent.h"

/** The full-height black page of the instrument's settings: the title "Lumo"
    beside the close button and the scrolling settings list below it. */
class HardwareSettingsDialogContent : public DarkBrenvikDialogContent
{
public:
    HardwareSettingsDialogContent (VoidFunction close, const juce::ValueTree& viewTree,
                                   const juce::ValueTree& persistentDeviceTree,
                                   const juce::ValueTree& runtimeDeviceTree);
    ~HardwareSettingsDialogContent() override;

    void resizedDerived() override;

    juce::Label title;
    juce::Viewport viewport;
    HardwareSettingsDialogViewportContent list;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSettingsDialogContent)
};
