/*
 * Hands InformationView a fixed name and three trees, leaving the page's behaviour to that base.
 */
#pragma once

#include "ui/home/InformationView.h"

/** The information page "What's New". */
class WhatsNewView : public InformationView
{
public:
    static const juce::String BrenvikViewName;

    /* The name must be initialised first, so no static object elsewhere may construct this view. */
    WhatsNewView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                  const juce::ValueTree& runtimeDeviceTree)
        : InformationView (BrenvikViewName, viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WhatsNewView)
};
