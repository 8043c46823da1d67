#pragma once

#include "ui/framework/BrenvikFullView.h"
#include "ui/home/ExploreViewContent.h"

/** The "EXPLORE" page: large buttons in a vertically scrolling page that
    lead to the information pages and to the song library. */
class ExploreView : public BrenvikFullView
{
public:
    static const juce::String BrenvikViewName;     // "EXPLORE"
    static const juce::String songLibraryViewName; // "SONGS"

    ExploreView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~ExploreView() override;

    void resized() override;

    juce::Viewport& getViewport() { return viewport; }
    juce::Label& getTitleLabel() { return title; }
    juce::TextButton& getUserSettingsButton() { return userSettingsButton; }
    ExploreViewContent& getContent() { return content; }

private:
    juce::Viewport viewport;
    juce::Label title;
    juce::TextButton userSettingsButton;
    ExploreViewContent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExploreView)
};
