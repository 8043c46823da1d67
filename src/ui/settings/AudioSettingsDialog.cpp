#include "ui/settings/AudioSettingsDialog.h"

#include "ui/settings/AudioSettingsDialogContent.h"

const juce::String AudioSettingsDialog::BrenvikViewName ("Audio Settings");

AudioSettingsDialog::AudioSettingsDialog (const juce::ValueTree& viewTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    setDialogContent (
        std::make_unique<AudioSettingsDialogContent> (close, viewTree, persistentTree, runtimeTree));
}
