/*
 * Uses the view's name as component name, title and visible caption, and lays the caption out over
 * the full width at the top.
 */
#include "ui/home/InformationView.h"

InformationView::InformationView (const juce::String& viewName, const juce::ValueTree& viewPropertiesTree,
                                  const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree)
    : BrenvikFullViewWithBack (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree)
{
    setName (viewName);
    setTitle (viewName);
    title.setJustificationType (juce::Justification::centred);
    title.setBorderSize (juce::BorderSize<int> (0));
    title.setText (getTitle(), juce::dontSendNotification);
    addAndMakeVisible (title);
}

void InformationView::resizedDerived()
{
    // A height of 640 gives the title 128.
    title.setBounds (0, 0, getWidth(), juce::jmin (getHeight() / 5, getHeight()));
}
