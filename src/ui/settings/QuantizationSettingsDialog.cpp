#include "ui/settings/QuantizationSettingsDialog.h"

#include "ui/settings/QuantizationSettingsDialogContent.h"

const juce::String QuantizationSettingsDialog::BrenvikViewName ("Quantization Settings");

QuantizationSettingsDialog::QuantizationSettingsDialog (const juce::ValueTree& viewTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    setDialogContent (
        std::make_unique<QuantizationSettingsDialogContent> (close, viewTree, persistentTree, runtimeTree));
}
