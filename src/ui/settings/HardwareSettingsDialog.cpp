/*
 * Names the hardware settings view and fills its dialog in the constructor. The close function is
 * fetched first because the content takes it, along with the three trees, when built.
 */
#include "ui/settings/HardwareSettingsDialog.h"

#include "ui/settings/HardwareSettingsDialogContent.h"

const juce::String HardwareSettingsDialog::BrenvikViewName ("Hardware Settings");

HardwareSettingsDialog::HardwareSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentTree,
                                                const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    setDialogContent (std::make_unique<HardwareSettingsDialogContent> (close, viewTree, persistentTree, runtimeTree));
}
