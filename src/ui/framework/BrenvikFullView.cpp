/*
 * Fills the whole view with black or white by the controller's colour mode, then lets the derived
 * class paint on top.
 */
#include "ui/framework/BrenvikFullView.h"

#include "ui/framework/ViewController.h"

BrenvikFullView::BrenvikFullView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentTree,
                                  const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    // JUCE skips painting whatever lies behind an opaque component, so paint fills the full area
    // first.
    setOpaque (true);
}

void BrenvikFullView::paint (juce::Graphics& g)
{
    if (auto* controller = findViewController())
    {
        g.setColour (controller->getBrenvikLookAndFeel().colourMode != 0 ? juce::Colour (0xff000000)
                                                                         : juce::Colour (0xffffffff));
        g.fillAll();
    }

    paintDerived (g);
}
