/*
 * Defines the key sheet's view name; its behaviour lives in TuningDialogContent.
 */
#include "ui/settings/TuningDialog.h"

const juce::String TuningDialog::BrenvikViewName ("Edit Key");
