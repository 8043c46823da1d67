/*
 * Declares a view whose paint and resized do the shared work first and then call paintDerived and
 * resizedDerived.
 */
#pragma once

#include "ui/framework/BrenvikView.h"

/** An opaque full-window view with a back button in its top-left corner. */
class BrenvikFullViewWithBack : public BrenvikView
{
public:
    BrenvikFullViewWithBack (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                             const juce::ValueTree& runtimeDeviceTree);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool canGoBack() override { return true; }

    virtual void paintDerived (juce::Graphics&) {}
    /* Runs after the back button is placed. Overriding resized itself without calling this class
       would leave the button without bounds. */
    virtual void resizedDerived() {}

    juce::DrawableButton& getBackButton() { return backButton; }

protected:
    juce::DrawableButton backButton { "back", juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenvikFullViewWithBack)
};
