/*
 * Turns a wedge behind a still picture to show that work is going on. Each clock tick only moves
 * the angle and asks for a repaint; paint then combines that angle with the progress value, which
 * the owner sets separately, so the turning speed does not depend on the progress.
 */
#include "ui/framework/LumoWaitingAnimation.h"

#include "BinaryData.h"

LumoWaitingAnimation::LumoWaitingAnimation()
{
    setInterceptsMouseClicks (false, false);
    image =
        juce::Drawable::createFromImageData (BinaryData::WaitingAnimation_svg, BinaryData::WaitingAnimation_svgSize);
    clock.start();
}

LumoWaitingAnimation::~LumoWaitingAnimation()
{
    image.reset();
}

void LumoWaitingAnimation::tick()
{
    angle += angleStep;
    // Back to exactly 0, not to the excess over a full turn.
    if (angle > fullTurn)
        angle = 0.0f;
    repaint();
}

juce::Rectangle<float> LumoWaitingAnimation::getImageArea (float w, float h)
{
    const float m = h * 0.005f;
    // The margin is 0.5 % of the height on all sides, so 200 px of height gives 1 px. A component
    // narrower than two margins gets a width of 0, not a negative one.
    return { m, m, juce::jmax (0.0f, w - 2.0f * m), juce::jmax (0.0f, h - 2.0f * m) };
}

void LumoWaitingAnimation::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float radius = juce::jmin (w, h) / 2.0f;

    {
        // The saved state confines the rotation to the wedge, so the picture below is drawn
        // upright.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, cx, cy));
        juce::Path wedge;
        // At progress 0 the wedge is still 0.1 rad wide, at 0.5 about 3.19 rad, and at 1 a full
        // turn.
        wedge.addPieSegment (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 0.0f, getSweep(), 0.0f);
        g.setColour (juce::Colour (0xff1aabe1));
        g.fillPath (wedge);
    }

    if (image != nullptr)
        image->drawWithin (g, getImageArea (w, h), juce::RectanglePlacement::centred, 1.0f);
}
