#include "ui/settings/TuningDialog.h"

#include "ui/settings/TuningDialogContent.h"

const juce::String TuningDialog::BrenvikViewName ("Edit Key");

TuningDialog::TuningDialog (const juce::ValueTree& viewTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    setDialogContent (
        std::make_unique<TuningDialogContent> (close, viewTree, persistentTree, runtimeTree));
}
TuningDialog::~TuningDialog() = default;
