/*
 * Builds the overwrite card from the same view-properties tree the dialog was opened with, since
 * the card reads the song name and the opener's functions from there. The card gives its confirm
 * button the opener's function as click handler.
 */
#include "ui/library/OverwriteSongDialog.h"

#include "ui/library/OverwriteSongDialogContent.h"

const juce::String OverwriteSongDialog::BrenvikViewName ("Overwrite Song Dialog");

OverwriteSongDialog::OverwriteSongDialog (const juce::ValueTree& viewPropertiesTree,
                                          const juce::ValueTree& persistentTree, const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    setDialogContent (std::make_unique<OverwriteSongDialogContent> (viewPropertiesTree, persistentTree, runtimeTree,
                                                                    extractNavigateOut(),
                                                                    makeNavigateOut (NavigateOutProperty::goBackOnce)));
}
