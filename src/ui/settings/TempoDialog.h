#pragma once

#include "ui/settings/SettingsDialog.h"
#include "ui/settings/TempoDialogContent.h"

/** The view "Edit Tempo": the bottom sheet that sets a song's tempo and,
    for the instrument's current song, its metronome. */
class TempoDialog : public SettingsDialog<TempoDialogContent>
{
public:
    static const juce::String BrenvikViewName;

    using SettingsDialog::SettingsDialog;
};
