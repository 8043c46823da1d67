/*
 * Registers one more view, sampleViewName, after the base class's own registrations, unless there
 * is no view controller.
 */
#include "ui/framework/PavonaUiInstance.h"

const juce::String PavonaUiInstance::sampleViewName ("SAMPLE");

void PavonaUiInstance::registerViews (ViewController* controller)
{
    LumoUiInstance::registerViews (controller);
    if (viewController == nullptr)
        return;

    viewController->registerView (sampleViewName, factoryFor (sampleViewName));
}
