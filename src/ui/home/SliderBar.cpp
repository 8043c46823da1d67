/*
 * Builds a row of equally wide text tabs that act as radio buttons and hands the index of a
 * clicked tab to the callback given at construction. The toggle states of the tabs are the bar's
 * only record of the selection; what a selection leads to is up to the callback.
 */
#include "ui/home/SliderBar.h"

const juce::StringArray SliderBar::tabTexts { "PRESETS", "PLAY", "SAMPLE" };

juce::Font SliderBar::SliderBarLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getRegularFont().withHeight (18.0f);
}

SliderBar::SliderBar (std::function<void (int)> onTabClicked)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&lookAndFeel);
    for (const auto& text : tabTexts)
    {
        const auto translated = TRANS (text);
        auto tab = std::make_unique<juce::TextButton> (translated);
        tab->setButtonText (translated);
        const int index = (int) tabs.size();
        // Turning a tab on also turns the one that was on off, which JUCE
        // announces as a click of that tab: only the tab left on reports.
        auto* button = tab.get();
        tab->onClick = [onTabClicked, index, button]
        {
            if (onTabClicked && button->getToggleState())
                onTabClicked (index);
        };
        // The shared group id keeps one tab on at a time. A click on the tab that is already on
        // leaves it on and reports its index again, so the callback has to cope with repeats.
        tab->setRadioGroupId (radioGroupId);
        tab->setClickingTogglesState (true);
        tab->setColour (juce::TextButton::textColourOffId, juce::Colour (0x78ffffff));
        tab->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff1ebeff));
        addAndMakeVisible (*tab);
        tabs.push_back (std::move (tab));
    }
    // Turned on without a notification, so that building the bar does not call the callback. Index
    // 1 is PLAY.
    tabs[1]->setToggleState (true, juce::dontSendNotification);
}

SliderBar::~SliderBar()
{
    setLookAndFeel (nullptr);
}

void SliderBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff323232));
    g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);
}

void SliderBar::resized()
{
    const int n = (int) tabs.size();
    const int w = getWidth(), h = getHeight();
    // Whole pixels only: a width of 310 gives three cells of 103 and leaves 1 pixel free at the
    // right.
    const int cell = n > 0 ? w / n : 0;
    int x = 0;
    for (auto& tab : tabs)
    {
        const int width = juce::jmin (cell, juce::jmax (0, w - x));
        tab->setBounds (x, 0, width, h);
        x += width;
    }
}
