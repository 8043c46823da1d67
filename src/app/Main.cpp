/*
 * Generates the platform's entry point, which creates and runs the application object.
 */
#include "app/BrenvikApplication.h"

START_JUCE_APPLICATION (BrenvikApplication)
