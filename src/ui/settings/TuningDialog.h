#pragma once

#include "ui/settings/SettingsDialog.h"
#include "ui/settings/TuningDialogContent.h"

/** The view "Edit Key": the bottom sheet that sets a song's root note and
    scale. */
class TuningDialog : public SettingsDialog<TuningDialogContent>
{
public:
    static const juce::String BrenvikViewName;

    using SettingsDialog::SettingsDialog;
};
