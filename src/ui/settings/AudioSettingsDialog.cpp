/*
 * Defines the view name; the constructors are inherited from the SettingsDialog template.
 */
#include "ui/settings/AudioSettingsDialog.h"

const juce::String AudioSettingsDialog::BrenvikViewName ("Audio Settings");
