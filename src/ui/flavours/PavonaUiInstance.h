#pragma once

#include "ui/flavours/LumoUiInstance.h"

/** The view side of the second-generation instrument: everything of the
    first generation's flavour plus the sampling screen. */
class PavonaUiInstance : public LumoUiInstance
{
public:
    static const juce::String sampleViewName;

    using LumoUiInstance::LumoUiInstance;

    void registerViews (ViewController* controller) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaUiInstance)
};
