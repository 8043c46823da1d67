/*
 * Paints a plain dark screen with the view's own name centred on it, whichever name it was opened
 * under.
 */
#include "ui/framework/PlaceholderView.h"

#include "ui/framework/BrenvikLookAndFeel.h"
#include "ui/framework/LumoColors.h"

PlaceholderView::PlaceholderView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                  const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    // Promises that the whole area is painted, which the fillAll in paint has to keep true.
    setOpaque (true);
}

void PlaceholderView::paint (juce::Graphics& g)
{
    g.fillAll (LumoColors::DarkModeBackground);
    g.setColour (juce::Colours::white);
    g.setFont (BrenvikLookAndFeel::getBoldFont().withHeight (24.0f));
    g.drawFittedText (viewProperties.getViewName(), getLocalBounds().reduced (20), juce::Justification::centred, 2);
}
