/*
 * Defines the tempo sheet's view name; its behaviour lives in TempoDialogContent.
 */
#include "ui/settings/TempoDialog.h"

const juce::String TempoDialog::BrenvikViewName ("Edit Tempo");
