/*
 * Paints a mode's pads as ring sectors, shaped once per size and rotated into place on each paint.
 * resized() sets the radius and the shapes that drawBackground() and drawPad() copy, so no pad
 * appears while the shorter side is 40 pixels or less. Tree changes pass through the async update
 * to bump() and a repaint, and painting reads the current values straight from the tree. The
 * bumping flag ties the spring to the drawing: bump() sets it, the ring outline shows while it is
 * set, and the completion callback clears it.
 */
#include "ui/home/ModeVisualizer.h"

#include "platform/AnimationSpring.h"
#include "ui/home/GesturePad.h"
#include "ui/home/VisualizerComponent.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The fraction is clamped to 0..1, so 1.2 gives an opaque colour.
juce::Colour alphaOf (juce::Colour c, float fraction)
{
    return c.withAlpha (juce::jlimit (0.0f, 1.0f, fraction));
}

/** The point of the segment from a to b at distance k from a (a itself for a
    segment of length 0). */
juce::Point<float> along (juce::Point<float> a, juce::Point<float> b, float k)
{
    const auto length = a.getDistanceFrom (b);
    return length > 0.0f ? a + (b - a) * (k / length) : a;
}
} // namespace

ModeVisualizer::ModeVisualizer (const juce::ValueTree& modeTree)
{
    wrapOrCreate (modeTree);
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    valueTree.addListener (this);
}

ModeVisualizer::~ModeVisualizer()
{
    // The listener goes first, so no tree change can queue another update after the cancel.
    valueTree.removeListener (this);
    cancelPendingUpdate();
}

void ModeVisualizer::paint (juce::Graphics& g)
{
    // Must come first: the transform applies only to what is drawn after it.
    moveTiltSpin (g);
    drawBackground (g);
    drawNotes (g);
}

void ModeVisualizer::resized()
{
    const float m = (float) juce::jmin (getWidth(), getHeight());
    radius = juce::jmax (m - 40.0f, 0.0f) / 2.0f;
    padShapes.clear();
    if (radius <= 0.0f)
        return;

    const auto centre = getCentre();
    const float R = radius, r = 0.3f * R, gap = m / 80.0f, k = 5.0f * gap;
    // The gap is a length, so it is divided by each radius to get an angle, which keeps the space
    // between sectors about equally wide at both edges. With a shorter side of 200: R = 80, r =
    // 24, gap = 2.5, k = 12.5.
    const float ao = gap / R, ai = gap / r;

    for (int i = 0; i < 8; ++i)
    {
        const float a0 = (float) i * pi / 4.0f - pi / 8.0f, a1 = a0 + pi / 4.0f;
        const auto p1 = pointAt (centre, a0 + ao, R), p2 = pointAt (centre, a0 + 4 * ao, R);
        const auto p3 = pointAt (centre, a1 - ao, R), p4 = pointAt (centre, a1 - ai, r);
        const auto p5 = pointAt (centre, a1 - 3 * ai, r), p6 = pointAt (centre, a0 + ai, r);

        juce::Path shape;
        shape.setUsingNonZeroWinding (true);
        shape.addCentredArc (centre.x, centre.y, R, R, 0.0f, a0 + 4 * ao, a1 - 4 * ao, true);
        // Both control points sit on the corner p3, which rounds it off; the other three corners
        // work the same way.
        shape.cubicTo (p3, p3, along (p3, p4, k));
        shape.lineTo (along (p4, p3, k));
        shape.cubicTo (p4, p4, p5);
        shape.addCentredArc (centre.x, centre.y, r, r, 0.0f, a1 - 3 * ai, a0 + 3 * ai, false);
        shape.cubicTo (p6, p6, along (p6, p1, k));
        shape.lineTo (along (p1, p6, k));
        shape.cubicTo (p1, p1, p2);
        shape.closeSubPath();
        padShapes.push_back (shape);
    }
}

void ModeVisualizer::handleAsyncUpdate()
{
    bump();
    repaint();
}

void ModeVisualizer::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerAsyncUpdate();
}

void ModeVisualizer::drawBackground (juce::Graphics& g)
{
    if (! bumping)
        return;
    const auto centre = getCentre();
    g.setColour (getColour (ColorId).withAlpha ((juce::uint8) 0x66));
    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (auto shape : padShapes)
    {
        // Sector 0 is centred on 12 o'clock, but drawPad() centres pad 0 at pi / 8, so the outline
        // needs the same turn. The loop variable is a copy, which leaves the stored shapes
        // unrotated.
        shape.applyTransform (juce::AffineTransform::rotation (pi / 8.0f, centre.x, centre.y));
        g.strokePath (shape, stroke);
    }
}

void ModeVisualizer::drawNotes (juce::Graphics& g)
{
    const auto pads = getPads();
    for (int i = 0; i < pads.getNumChildren(); ++i)
        drawPad (g, i, pads.getChild (i));
}

void ModeVisualizer::drawPad (juce::Graphics& g, int index, juce::ValueTree pad)
{
    if ((float) pad[Gesture::Pad::VelocityId] <= 0.0f || padShapes.empty())
        return;

    const auto centre = getCentre();
    const float theta = (float) index * pi / 4.0f + pi / 8.0f;
    const float phi = theta + (float) pad[Gesture::Pad::VibratoId] * pi / 8.0f;
    // The glow never comes closer to the centre than this share of the radius. With radius 80 and
    // radiate 0.5 it sits at 60 on channel 10 and at 40 elsewhere.
    const float floor = (int) valueTree[ChannelId] == 10 ? 0.75f : 0.3f;
    const float distance = juce::jmax ((float) pad[Gesture::Pad::RadiateId], floor) * radius;
    const auto glow = pointAt (centre, phi, distance);

    const auto fill = getColour (FillColorId);
    // The gradient is radial, full colour at the glow and faded by the time it is as far away as
    // the centre; pressure 1 leaves 0.4 alpha there, pressure 0 none.
    g.setGradientFill (
        juce::ColourGradient (fill, glow, alphaOf (fill, 0.4f * (float) pad[Gesture::Pad::PressureId]), centre, true));
    auto shape = padShapes.front();
    shape.applyTransform (juce::AffineTransform::rotation (theta, centre.x, centre.y));
    g.fillPath (shape);
}

juce::AffineTransform ModeVisualizer::tiltSpinTransform (float tilt, float spin, juce::Point<float> centre)
{
    // Tilt 0.5 halves the height, and anything above 0.8 stops at 0.2 so the picture never
    // collapses. Spin 0.5 is upright, 0 and 1 are a quarter turn either way; turning after the
    // squash makes the flattened axis turn too.
    const float squash = juce::jmax (1.0f - tilt, 0.2f);
    return juce::AffineTransform::scale (1.0f, squash, centre.x, centre.y)
        .followedBy (juce::AffineTransform::rotation ((2.0f * spin - 1.0f) * pi / 2.0f, centre.x, centre.y));
}

void ModeVisualizer::moveTiltSpin (juce::Graphics& g)
{
    g.addTransform (tiltSpinTransform (getFloat (TiltId), getFloat (SpinId), getCentre()));
}

void ModeVisualizer::bump()
{
    const float b = getFloat (BumpId);
    if (b <= 0.0f)
        return;
    auto* container = findParentComponentOfClass<VisualizerComponent>();
    if (container == nullptr)
        return;

    const float start = 1.0f + 0.1f * b;
    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (
        std::make_unique<AnimatedValue> (start, 1.0f, 0.02f, std::make_unique<AnimationSpring> (1.0f / 3.0f, 0.3f)));
    // The container's animator owns the sequence and may outlive this component, so the callbacks
    // check the pointer before use.
    juce::Component::SafePointer<ModeVisualizer> safe (this);
    sequence->onUpdate (
        [safe] (int, float scale)
        {
            if (auto* v = safe.getComponent())
            {
                const auto c = v->getCentre();
                v->setTransform (juce::AffineTransform::scale (scale, scale, c.x, c.y));
                v->triggerAsyncUpdate();
            }
        });
    sequence->onCompletion (
        [safe] (int)
        {
            if (auto* v = safe.getComponent())
            {
                v->bumping = false;
                v->triggerAsyncUpdate();
            }
        });
    bumping = true;
    container->getAnimator().addAnimation (std::move (sequence));
}
