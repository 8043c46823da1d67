/*
 * Forwards three trees and a fixed name to InformationView, adding no behaviour of its own.
 */
#pragma once

#include "ui/home/InformationView.h"

/** The information page "Tutorials". */
class TutorialsView : public InformationView
{
public:
    static const juce::String BrenvikViewName;

    /* The name must be initialised first, so no static object elsewhere may construct this view. */
    TutorialsView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                   const juce::ValueTree& runtimeDeviceTree)
        : InformationView (BrenvikViewName, viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialsView)
};
