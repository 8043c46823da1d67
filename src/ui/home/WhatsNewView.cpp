/*
 * Holds the one definition of the static name the news page passes to its base.
 */
#include "ui/home/WhatsNewView.h"

const juce::String WhatsNewView::BrenvikViewName ("What's New");
