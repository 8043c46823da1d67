#pragma once

#include "ui/settings/QuantizationSettingsDialogContent.h"
#include "ui/settings/SettingsDialog.h"

/** The view "Quantization Settings": the bottom sheet that sets how the
    active part quantizes what is recorded. */
class QuantizationSettingsDialog : public SettingsDialog<QuantizationSettingsDialogContent>
{
public:
    static const juce::String BrenvikViewName;

    using SettingsDialog::SettingsDialog;
};
