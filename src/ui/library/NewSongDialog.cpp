/*
 * Puts the new-song card into its dialog and gives it two ways out. The second goes through the
 * poster, so the step back may run later than the click.
 */
#include "ui/library/NewSongDialog.h"

#include "ui/library/NewSongDialogContent.h"

const juce::String NewSongDialog::BrenvikViewName ("New Song Dialog");

NewSongDialog::NewSongDialog (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                              const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewPropertiesTree, persistentTree, runtimeTree)
{
    auto goBack = makeNavigateOut (NavigateOutProperty::goBackOnce);
    // goBack is captured by value, since the callback outlives this constructor.
    setDialogContent (std::make_unique<NewSongDialogContent> (viewPropertiesTree, persistentTree, runtimeTree,
                                                              extractNavigateOut(),
                                                              [this, goBack] { poster.runOrPost (goBack); }));
}
