#pragma once

#include "ui/framework/BrenvikFullViewWithBack.h"

/** An information page reached from the explore page: a back button and
    the page's title filling the top fifth, nothing else. */
class InformationView : public BrenvikFullViewWithBack
{
public:
    InformationView (const juce::String& viewName, const juce::ValueTree& viewPropertiesTree,
                     const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    void resizedDerived() override;

    juce::Label& getTitleLabel() { return title; }

private:
    juce::Label title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InformationView)
};
