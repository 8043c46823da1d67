/*
 * Defines the view name by which other dialogs open this one.
 */
#include "ui/settings/QuantizationSettingsDialog.h"

const juce::String QuantizationSettingsDialog::BrenvikViewName ("Quantization Settings");
