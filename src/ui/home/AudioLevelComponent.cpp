/*
 * Turns the recorder's latest input peak into a circle, one step per paint. Each paint hands the
 * diameter it drew last to nextDiameter and stores the new one, so how fast the circle shrinks
 * depends on how often the component paints.
 */
#include "ui/home/AudioLevelComponent.h"

#include <cmath>

AudioLevelComponent::AudioLevelComponent (SampleRecordController& c) : controller (c) {}

float AudioLevelComponent::nextDiameter (float peak, float width, float last) noexcept
{
    peak = juce::jmin (peak, 1.0f);
    // Peak 0.1 is -20 dB, so in a meter 120 wide the target is 28 / 48 * 120 = 70; after a last
    // diameter of 100 the result is 90.
    const float level = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -48.0f) : -48.0f;
    const float target = (level + 48.0f) / 48.0f * width;
    return target >= last ? target : last - juce::jmin (last - target, 10.0f);
}

void AudioLevelComponent::reset()
{
    // The clock stops before the repaint, because paint draws nothing once isMetering is false.
    clock.stop();
    lastDiameter = 0.0f;
    repaint();
}

void AudioLevelComponent::paint (juce::Graphics& g)
{
    if (! isMetering())
        return;

    const float peak = controller.recorder != nullptr ? controller.recorder->latestSnapshot().peak : 0.0f;
    const float diameter = nextDiameter (peak, (float) getWidth(), lastDiameter);
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float radius = diameter / 2.0f;

    if (radius > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::grey.withAlpha ((juce::uint8) 0xE6), centre,
                                                 juce::Colours::grey.withAlpha ((juce::uint8) 0x1A),
                                                 centre.translated (radius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }
    lastDiameter = diameter;
}
