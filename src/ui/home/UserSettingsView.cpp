/*
 * Defines the static text that names the user settings view.
 */
#include "ui/home/UserSettingsView.h"

const juce::String UserSettingsView::BrenvikViewName ("User Settings");
