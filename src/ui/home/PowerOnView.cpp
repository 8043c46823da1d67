/*
 * Assembles the first onboarding page from a glyph in an ellipse, a next arrow and a numbered
 * text, with the arrow's click handler navigating to ConnectDeviceView by its view name.
 */
#include "ui/home/PowerOnView.h"

#include "ui/framework/GlyphSet.h"
#include "ui/home/ConnectDeviceView.h"

const juce::String PowerOnView::BrenvikViewName ("PowerOnView");
const juce::String PowerOnView::text (
    "Press the blue power button on the side of your Lumo until you see LEDs on the top pads light up.");

PowerOnView::PowerOnView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                          const juce::ValueTree& runtimeDeviceTree)
    : OnboardingView (viewPropertiesTree, persistentDeviceTree, runtimeDeviceTree),
      image (GlyphSet::createDrawable ("Glyphs / HeroPower", juce::Colours::black), juce::Colour (0x300db59e))
{
    // The picture is a member, so the page holds it as a child without owning it on the heap;
    // getDrawable() returns the same object.
    addAndMakeVisible (image);
    setupArrow (nextButton, "next", "Glyphs/PaginationRight", juce::Colours::black,
                [this] { navigateTo (ConnectDeviceView::BrenvikViewName, TransitionProperty::easeRight); });
    setupLabels ("01", "Power On", text, juce::Colours::black);
}
