/*
 * Draws a plain background chosen by the controller's colour mode and keeps a back button near the
 * top-left corner. Painting and layout each end in a hook for the derived class.
 */
#include "ui/framework/BrenvikFullViewWithBack.h"

#include "BinaryData.h"
#include "ui/framework/UiHelpers.h"
#include "ui/framework/ViewController.h"

#include <cmath>

BrenvikFullViewWithBack::BrenvikFullViewWithBack (const juce::ValueTree& viewPropertiesTree,
                                                  const juce::ValueTree& persistentTree,
                                                  const juce::ValueTree& runtimeTree)
    : BrenvikView (viewPropertiesTree, persistentTree, runtimeTree)
{
    setOpaque (true);

    UiHelpers::setupButton (*this, backButton, "<", BinaryData::Glyphs_Back_svg,
                            (size_t) BinaryData::Glyphs_Back_svgSize, 4,
                            [this]
                            {
                                // Both checks run at click time: a derived view may change its
                                // answer, and the controller is only reachable once the view has a
                                // parent.
                                if (canGoBack())
                                    if (auto* controller = findViewController())
                                        controller->goBack (false);
                            });
}

void BrenvikFullViewWithBack::paint (juce::Graphics& g)
{
    if (auto* controller = findViewController())
        g.fillAll (controller->getBrenvikLookAndFeel().colourMode != 0 ? juce::Colour (0xff000000)
                                                                       : juce::Colour (0xffffffff));

    paintDerived (g);
}

void BrenvikFullViewWithBack::resized()
{
    // Centres a 28 px button in a 39 by 56 strip. At full size left is 5.5, rounded to the even 6,
    // and top is 14.
    const float left = (float) (juce::jmin (getWidth(), 39) - 28) / 2.0f;
    const float top = (float) (juce::jmin (getHeight(), 56) - 28) / 2.0f;
    backButton.setBounds (juce::Rectangle<int>::leftTopRightBottom (
        (int) std::nearbyint (left), (int) std::nearbyint (top), (int) std::nearbyint (left + 28.0f),
        (int) std::nearbyint (top + 28.0f)));
    resizedDerived();
}
