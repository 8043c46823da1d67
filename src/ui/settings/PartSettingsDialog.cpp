/*
 * Creates the content of the part menu and supplies the actions it can't perform itself: closing,
 * and opening the quantization or audio settings view through the enclosing ViewController.
 */
#include "ui/settings/PartSettingsDialog.h"

#include "ui/framework/ViewController.h"
#include "ui/settings/AudioSettingsDialog.h"
#include "ui/settings/PartSettingsDialogContent.h"
#include "ui/settings/QuantizationSettingsDialog.h"

const juce::String PartSettingsDialog::BrenvikViewName ("Part Settings");

PartSettingsDialog::PartSettingsDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentTree,
                                        const juce::ValueTree& runtimeTree)
    : BrenvikDialog (viewTree, persistentTree, runtimeTree)
{
    auto close = extractNavigateOut();
    auto openOver = [this] (const juce::String& name)
    {
        BrenvikViewProperties view (name);
        view.setTransition (TransitionProperty::easeBottom, true);
        // The opened view gets goBackTwice as its way out, so that leaving it steps back past this
        // menu as well.
        view.setNavigateOut (NavigateOutProperty::goBackTwice, true);
        // The controller is looked up at the click, because a dialog still under construction has
        // no parent. Without a controller the click does nothing.
        if (auto* controller = findParentComponentOfClass<ViewController>())
            controller->navigateTo (view.valueTree, this);
    };
    // Both lambdas hold a copy of openOver and with it a plain pointer to this dialog, so they
    // must not be called once the dialog is gone.
    setDialogContent (std::make_unique<PartSettingsDialogContent> (
        close, viewTree, persistentTree, runtimeTree,
        [openOver] { openOver (QuantizationSettingsDialog::BrenvikViewName); },
        [openOver] { openOver (AudioSettingsDialog::BrenvikViewName); }));
}
