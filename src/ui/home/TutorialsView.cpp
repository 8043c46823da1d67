/*
 * Holds the one definition of the static name the tutorials page passes to its base.
 */
#include "ui/home/TutorialsView.h"

const juce::String TutorialsView::BrenvikViewName ("Tutorials");
