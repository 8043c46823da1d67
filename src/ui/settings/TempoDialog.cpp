#include "ui/settings/TempoDialog.h"

#include "ui/settings/TempoDialogContent.h"

const juce::String TempoDialog::BrenvikViewName ("Edit Tempo");

TempoDialog::TempoDialog (const juce::ValueTree& viewTree,
                                                        const juce::ValueTree& persistentTree,
                                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    setDialogContent (
        std::make_unique<TempoDialogContent> (close, viewTree, persistentTree, runtimeTree));
}
TempoDialog::~TempoDialog() = default;
