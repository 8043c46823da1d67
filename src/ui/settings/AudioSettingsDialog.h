#pragma once

#include "ui/settings/AudioSettingsDialogContent.h"
#include "ui/settings/SettingsDialog.h"

/** The view "Audio Settings": volume, reverb and delay of the active part,
    one knob at a time. */
class AudioSettingsDialog : public SettingsDialog<AudioSettingsDialogContent>
{
public:
    static const juce::String BrenvikViewName;

    using SettingsDialog::SettingsDialog;
};
