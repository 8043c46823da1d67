#pragma once

#include "ui/framework/BrenvikLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The tab bar of the home slider: a dark pill with one text tab per page
    ("PRESETS", "PLAY", "SAMPLE"). A click reports the tab's index; the bar
    starts on PLAY and only clicks change which tab is on. */
class SliderBar : public juce::Component
{
public:
    static constexpr int radioGroupId = 0x6ed37a9a;
    static const juce::StringArray tabTexts;

    /** Tabs without a background of their own, in the regular font at 18. */
    class SliderBarLookAndFeel : public BrenvikLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
        juce::Font getTextButtonFont (juce::TextButton&, int) override;
    };

    explicit SliderBar (std::function<void (int)> onTabClicked);
    ~SliderBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumTabs() const { return (int) tabs.size(); }
    juce::TextButton& getTab (int index) { return *tabs[(size_t) index]; }

private:
    std::vector<std::unique_ptr<juce::TextButton>> tabs;
    SliderBarLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBar)
};
