/*
 * Draws held pads as discs and drum bumps as widening rings. The constructor picks the callbacks
 * by mode name; handleNoteUpdate prepares a DiscInfo, lets onUpdate set its centre, radius and
 * gradient, and then fills the disc. Bumps take another path: startRipple claims a slot and gives
 * the container's animator a sequence whose callbacks write that slot, and drawBackground paints
 * the active slots. The activeRipples count has to match the slots' active flags.
 */
#include "ui/home/DiscVisualizer.h"

#include "platform/AnimationParametric.h"
#include "ui/home/VisualizerComponent.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** A radial gradient from the disc centre, as long as given, two colours. */
juce::ColourGradient discGradient (juce::Point<float> centre, float length, juce::Colour inner, juce::Colour outer)
{
    return juce::ColourGradient (inner, centre, outer, centre.translated (length, 0.0f), true);
}

/** The drums' and chords' disc centre: on a ring that widens with velocity. */
juce::Point<float> ringPoint (juce::Point<float> centre, float side, float angle, float velocity)
{
    // Angle 0 points straight up and angles grow clockwise, as y runs downwards. With side 300 the
    // distance is 50 + 100 * velocity, so 100 at velocity 0.5.
    const float d = side / 6.0f + side / 3.0f * velocity;
    return { centre.x + d * std::sin (angle), centre.y - d * std::cos (angle) };
}
} // namespace

DiscVisualizer::DiscVisualizer (const juce::ValueTree& modeTree) : CircleVisualizer (modeTree)
{
    // Only "Drums" sets the bump callbacks; in the other modes a bump is consumed without drawing
    // anything.
    const auto name = valueTree[NameId].toString();
    if (name == "Drums")
    {
        onUpdate = [this] (DiscInfo& info) { drumsRing (info); };
        onBumpEvent = [this] (float b) { startRipple (b); };
        onBumpUpdate = [this] (juce::Graphics& g) { drawRipples (g); };
    }
    else if (name == "Bass")
    {
        monophonic = true;
        onUpdate = [this] (DiscInfo& info) { bassDisc (info); };
    }
    else if (name == "Chords")
    {
        onUpdate = [this] (DiscInfo& info) { chordsRing (info); };
    }
    else if (name == "Lead")
    {
        onUpdate = [this] (DiscInfo& info) { leadDisc (info); };
    }
}

void DiscVisualizer::handleNoteUpdate (juce::Graphics& g, int index, juce::ValueTree pad)
{
    DiscInfo info;
    const float side = (float) juce::jmin (getWidth(), getHeight());
    info.bounds = juce::Rectangle<float> (side, side).withCentre (getCentre());
    info.index = index;
    // The pad is wrapped before onUpdate runs, because the disc methods read velocity and radiate
    // through it.
    info.pad.wrap (pad);
    onUpdate (info);

    g.setGradientFill (info.gradient);
    g.fillEllipse (juce::Rectangle<float> (2.0f * info.radius, 2.0f * info.radius).withCentre (info.centre));
}

void DiscVisualizer::ringDisc (DiscInfo& info, float angle, float gradientScale)
{
    const float S = info.bounds.getWidth(), v = (float) info.pad.valueTree[Gesture::Pad::VelocityId];
    const auto fill = getColour (FillColorId);
    info.centre = ringPoint (getCentre(), S, angle, v);
    // Velocity is squared, so soft notes stay small: with side 300 the radius is 15 + 60 * v * v,
    // which gives 30 at 0.5 and 75 at 1.
    info.radius = S / 20.0f + S / 5.0f * v * v;
    info.gradient = discGradient (info.centre, info.radius * gradientScale, fill.withAlpha ((juce::uint8) 0x33), fill);
}

void DiscVisualizer::drumsRing (DiscInfo& info)
{
    // The extra eighth of pi turns the ring by half a step: pad 0 lies at 22.5 degrees, pad 1 at
    // 67.5.
    ringDisc (info, (float) info.index * pi / 4.0f + pi / 8.0f, 1.0f);
}

void DiscVisualizer::chordsRing (DiscInfo& info)
{
    // Pad 0 lies at the top and pad 2 to the right. Radiate 0 ends the gradient at the disc's
    // edge; radiate 1 makes it twice as long, so the edge only gets halfway to the full colour.
    ringDisc (info, (float) info.index * pi / 4.0f, 1.0f + (float) info.pad.valueTree[Gesture::Pad::RadiateId]);
}

void DiscVisualizer::centreDisc (DiscInfo& info, float baseRadius, juce::uint8 edgeAlpha)
{
    const float S = info.bounds.getWidth(), v = (float) info.pad.valueTree[Gesture::Pad::VelocityId];
    const float r = (float) info.pad.valueTree[Gesture::Pad::RadiateId];
    const auto fill = getColour (FillColorId);
    info.centre = getCentre();
    info.radius = S * baseRadius + S / 6.0f * v;
    // Radiate works the other way round from the chords: at 0 the gradient is twice the radius and
    // the edge gets half the ramp, at 1 it ends at the edge with the whole edgeAlpha.
    info.gradient = discGradient (info.centre, info.radius * (2.0f - r), fill.withAlpha ((juce::uint8) 0),
                                  fill.withAlpha (edgeAlpha));
}

void DiscVisualizer::bassDisc (DiscInfo& info)
{
    // With side 300 the radius is 100 + 50 * velocity, so a note at velocity 1 just touches the
    // sides of the square.
    centreDisc (info, 1.0f / 3.0f, 0xFF);
}

void DiscVisualizer::leadDisc (DiscInfo& info)
{
    centreDisc (info, 1.0f / 6.0f, 0xCC);
}

void DiscVisualizer::bump()
{
    const float b = getFloat (BumpId);
    if (b <= 0.0f)
        return;
    // Resetting the value uses the bump up: another call before a new value is set ends at the
    // check above.
    setValue (0.0f, BumpId, true);
    onBumpEvent (b);
}

void DiscVisualizer::drawBackground (juce::Graphics& g)
{
    if (activeRipples > 0)
        onBumpUpdate (g);
}

int DiscVisualizer::rippleFrames (float strength)
{
    // Strength 0.5 gives 15 frames. The clamp keeps the count between 5 and 25, so strength 2
    // still runs 5.
    return (int) ((1.0f - juce::jlimit (0.0f, 1.0f, strength)) * 20.0f + 5.0f);
}

void DiscVisualizer::startRipple (float strength)
{
    // Takes the first free slot; while all of them are running, a new bump is dropped.
    int slot = -1;
    for (int i = 0; i < maxRipples && slot < 0; ++i)
        if (! ripples[(size_t) i].active)
            slot = i;
    auto* container = findParentComponentOfClass<VisualizerComponent>();
    // Without a container there is no frame clock to run the ring on.
    if (slot < 0 || container == nullptr)
        return;

    // The ring ends at the distance from the centre to a corner, so it crosses the whole picture:
    // 300 by 400 gives 250.
    const float halfW = getWidth() * 0.5f, halfH = getHeight() * 0.5f;
    const float end = std::sqrt (halfW * halfW + halfH * halfH);

    // One normalised time drives both edges: the outer one along t squared,
    // the inner one along t to the fifth, so the ring widens and then thins out.
    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (
        0.0f, 1.0f, 1.0e-6f,
        std::make_unique<AnimationParametric> (AnimationParametric::linear, rippleFrames (strength))));
    // The container's animator owns the sequence, which may outlive this component, so the
    // callbacks check the pointer before each use.
    juce::Component::SafePointer<DiscVisualizer> safe (this);
    sequence->onUpdate (
        [safe, slot, end] (int, float t)
        {
            if (auto* v = safe.getComponent())
            {
                auto& ripple = v->ripples[(size_t) slot];
                // With an end of 250, t = 0.5 puts the outer edge at 100 and the inner one at
                // 56.25; at t = 1 both reach 250 and the ring has no width left.
                ripple.outerRadius = rippleStartRadius + (end - rippleStartRadius) * t * t;
                ripple.innerRadius = rippleStartRadius + (end - rippleStartRadius) * std::pow (t, 5.0f);
                v->triggerAsyncUpdate();
            }
        });
    sequence->onCompletion (
        [safe, slot] (int)
        {
            if (auto* v = safe.getComponent())
            {
                // Flag and count are lowered together, which frees the slot for the next bump.
                v->ripples[(size_t) slot].active = false;
                --v->activeRipples;
                v->triggerAsyncUpdate();
            }
        });

    // The slot is marked and counted before the animation is added, so that the callbacks find it
    // already claimed.
    auto& ripple = ripples[(size_t) slot];
    ripple.active = true;
    ripple.outerRadius = ripple.innerRadius = rippleStartRadius;
    ++activeRipples;
    container->getAnimator().addAnimation (std::move (sequence));
}

void DiscVisualizer::drawRipples (juce::Graphics& g)
{
    const auto centre = getCentre();
    const auto colour = getColour (ColorId);
    for (const auto& ripple : ripples)
    {
        // Besides skipping idle slots, this keeps the division below away from zero.
        if (! ripple.active || ripple.outerRadius <= 0.0f)
            continue;
        // Gradient stops are fractions of the outer radius: edges at 100 and 56.25 put the inner
        // stop at 0.5625, and the colour rises from there to the outer edge.
        const float inner = juce::jlimit (0.0f, 1.0f, ripple.innerRadius / ripple.outerRadius);
        juce::ColourGradient gradient (juce::Colours::transparentBlack, centre, colour,
                                       centre.translated (ripple.outerRadius, 0.0f), true);
        gradient.addColour (juce::jmax (0.0f, inner - 0.01f), juce::Colours::transparentBlack);
        gradient.addColour (inner, colour.withAlpha ((juce::uint8) 0));
        g.setGradientFill (gradient);
        // Inside the ring the gradient is transparent: only the ring is filled.
        juce::Path ring;
        // With the even-odd rule the second ellipse cuts a hole into the first instead of adding
        // to it.
        ring.setUsingNonZeroWinding (false);
        ring.addEllipse (
            juce::Rectangle<float> (2.0f * ripple.outerRadius, 2.0f * ripple.outerRadius).withCentre (centre));
        // The hole ends at the last fully transparent stop, just inside the inner edge: 55.25 in
        // the example above. A hole of zero size is left out and the whole disc is filled.
        const float hole = juce::jmax (0.0f, inner - 0.01f) * ripple.outerRadius;
        if (hole > 0.0f)
            ring.addEllipse (juce::Rectangle<float> (2.0f * hole, 2.0f * hole).withCentre (centre));
        g.fillPath (ring);
    }
}
