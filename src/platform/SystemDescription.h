#pragma once

#include <juce_core/juce_core.h>

/** What the machine says about itself, for log headers and the choice of
    graphics back end. Empty texts where the machine does not tell. */
namespace SystemDescription
{
/** The machine model (DMI product name on Linux). */
juce::String getMachineModel();

/** The machine maker (DMI system vendor on Linux). */
juce::String getMachineVendor();

/** The operating system's name and version. */
juce::String getOperatingSystemDescription();

/** The processor model text. */
juce::String getProcessorModel();
} // namespace SystemDescription
