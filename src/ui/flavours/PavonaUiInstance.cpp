/*
 * Adds the sampling view after the base class has stored the controller and registered the first
 * generation's views.
 */
#include "ui/flavours/PavonaUiInstance.h"

#include "ui/flavours/LumoViewRegistry.h"

const juce::String PavonaUiInstance::sampleViewName ("SAMPLE");

void PavonaUiInstance::registerViews (ViewController* controller)
{
    LumoUiInstance::registerViews (controller);
    if (viewController == nullptr)
        return;

    LumoViewRegistry::registerViews (*viewController, { sampleViewName });
}
