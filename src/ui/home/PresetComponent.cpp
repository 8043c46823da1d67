/*
 * Shows the active part's cover, ring and name, and lets the ring pulse when nobody plays. Changes
 * in the device tree pass through poster and end in changeMode() or changeConnectionStatus(),
 * which set colour, cover and text and then lay the badge out again. An idle timer starts the
 * pulse; its frames set pulseLevel and ask for an asynchronous repaint, while pad velocity or bump
 * changes restart the timer and cancel the pulse. Painting lays two cached layers, dropped when
 * the cover or the circle changes. The animator's lock guards pulse and pulseId.
 */
#include "ui/home/PresetComponent.h"

#include "content/library/MediaEntry.h"
#include "content/library/PresetEntry.h"
#include "platform/AnimationSequence.h"
#include "ui/home/GestureMode.h"
#include "ui/home/GesturePad.h"
#include "ui/home/VisualizerComponent.h"

#include <cmath>

namespace
{
/** One cycle of a sine from its top down and back up, over a number of frames. */
class SinusoidCurve : public AnimationCurve
{
public:
    // The step is counted up before the sine is taken, so the top itself is not returned first and
    // frames - 1 steps make the cycle. With 5 frames the phase moves a quarter turn per step and
    // next() gives 0, -1, 0, 1. The lower limit of 1 keeps the division valid for 0 or 1 frames.
    explicit SinusoidCurve (int frames)
        : steps (juce::jmax (1, frames - 1)), phaseStep (juce::MathConstants<float>::twoPi / (float) steps)
    {
    }

    // The current value passed in is ignored: each result comes from the step count alone, so
    // rounding does not add up over a long cycle.
    float next (float) override
    {
        ++step;
        return std::sin (juce::MathConstants<float>::halfPi + phaseStep * (float) step);
    }

    bool hasArrived (float, float) const override { return step >= steps; }

private:
    // Must stay declared before phaseStep, whose initialiser divides by it; members are
    // initialised in the order of declaration.
    const int steps;
    const float phaseStep;
    int step = 0;
};

// Searches depth first: a child is tested before its own descendants, and those before the next
// sibling. The first button of the group in child order is returned, or null when the subtree has
// none.
juce::Button* findButtonInGroup (juce::Component& parent, int group)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getRadioGroupId() == group)
            return button;
        if (auto* found = findButtonInGroup (*child, group))
            return found;
    }
    return nullptr;
}
} // namespace

juce::Font PresetComponent::LookAndFeel::getLabelFont (juce::Label&)
{
    return getRegularFont().withHeight (16.0f);
}

juce::String PresetComponent::labelTextFor (const juce::String& presetName, const juce::String& songName)
{
    auto text = presetName;
    // The empty string in the list catches a preset without a name. "Bass" with the song "Night"
    // gives "Night >", "Warm Keys" gives "Warm Keys >", and an unnamed preset in an unnamed song
    // gives an empty line without the arrow.
    for (const char* partName : { "Drums", "Bass", "Chords", "Lead", "" })
        if (text == partName)
            text = songName;
    return text.isNotEmpty() ? text + " >" : juce::String();
}

PresetComponent::PresetComponent (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree& performanceTree)
{
    wrapOrCreate (performanceTree);
    setInterceptsMouseClicks (true, true);

    addAndMakeVisible (label);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);

    deviceProperties.wrap (runtimeDeviceTree);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);
    // The handlers change the label and repaint, which belongs on the message thread, so each
    // report goes through poster. The mode is captured by value because the call may run after the
    // report has returned.
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId m) { poster.runOrPost ([this, m] { changeMode (m); }); };
    deviceProperties.onPresetName = [this] (LumoMode::ModeId m, juce::String)
    { poster.runOrPost ([this, m] { changeMode (m); }); };
    deviceProperties.onSongName = [this] (juce::String)
    {
        // A song name comes without a mode, so the active one is read when the call runs and not
        // when it was queued.
        poster.runOrPost (
            [this] { changeMode ((int) deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId]); });
    };

    commProperties.wrap (runtimeDeviceTree);
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus s)
    { poster.runOrPost ([this, s] { changeConnectionStatus (s == CommProperties::Connected); }); };

    presetLibrary.wrap (runtimeDeviceTree);

    // connected is still false here, so this first call sets the ring colour and the layout but no
    // cover or name. The next call either turns the ring white or, when connected, starts the idle
    // countdown and runs changeMode() again to fill the badge.
    changeMode ((int) deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId]);
    changeConnectionStatus ((int) commProperties.valueTree[CommProperties::ConnectionStatusPropertyId] ==
                            CommProperties::Connected);

    valueTree.addListener (this);
    setLookAndFeel (&lookAndFeel);
}

PresetComponent::~PresetComponent()
{
    // lookAndFeel is a member and is destroyed before the Component base, so the component has to
    // let go of it first.
    setLookAndFeel (nullptr);
    valueTree.removeListener (this);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);
    stopTimer();
    cancelPendingUpdate();
}

void PresetComponent::changeConnectionStatus (bool isConnected)
{
    // Set before changeMode() is called, which reads it to decide whether cover and name are
    // filled in. A disconnect leaves a running idle timer alone; timerCallback() checks the flag
    // when it fires.
    connected = isConnected;
    if (connected)
    {
        startTimer (idleMs);
        changeMode ((int) deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId]);
    }
    else
    {
        ringColour = inactiveColor;
        setCover ({});
        label.setText ({}, juce::dontSendNotification);
        // The label's bounds follow the width of its text, so emptying the text needs a new
        // layout.
        resized();
    }
    repaint();
}

void PresetComponent::changeMode (int mode)
{
    const auto& row = LumoMode::getModeData (mode);
    ringColour = juce::Colour (row.colour);

    // A disconnected badge stays empty; connecting shows the part again.
    if (connected)
    {
        const auto text =
            labelTextFor (deviceProperties.getPresetName ((LumoMode::ModeId) mode),
                          deviceProperties.valueTree[LumoDeviceProperties::SongNamePropertyId].toString());
        label.setText (text, juce::dontSendNotification);

        // Takes the " >" off again, so "Night >" is looked up as "Night". When the song's name
        // stands in for the preset's, the library is therefore searched for the song's name.
        const auto name = text.dropLastCharacters (text.isNotEmpty() ? 2 : 0);
        juce::ValueTree match;
        for (const auto& entry : presetLibrary.getPresetList (row.id))
        {
            // The first entry of the part with this name wins if several share it; without a match
            // the default cover is shown.
            if (entry.hasType (PresetEntry::PresetEntryId) && entry[MediaEntry::nameId].toString() == name)
            {
                match = entry;
                break;
            }
        }
        setCover (match.isValid() ? MediaEntry (match).getCoverImage() : MediaEntry::getDefaultCoverImage());
    }

    resized();
    repaint();
}

void PresetComponent::setCover (const juce::Image& image)
{
    // Images compare equal when they share the same pixel data, not when their pixels look alike.
    // Keeping the cut cover in that case spares a redraw; the ring's shape does not depend on the
    // cover and stays either way.
    if (image == coverImage)
        return;
    coverImage = image;
    cutCover = {};
}

void PresetComponent::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The circle takes a third of the shorter side: at 300 by 240 it is 80 across with its corner
    // at (110, 80), and the label starts at 120 + 40 + 10 = 170.
    const float d = juce::jmin (W, H) / 3.0f;
    const juce::Rectangle<float> circle (W / 2.0f - d / 2.0f, H / 2.0f - d / 2.0f, d, d);
    // This also runs for a mere text change, which leaves the circle as it was and so keeps both
    // layers.
    if (circle != circleBounds)
        cutCover = ringShape = {};
    circleBounds = circle;

    // Measured in the label's own font, which is the default label font.
    const float w = label.getFont().getStringWidthFloat (label.getText());
    label.setBounds (juce::roundToInt (W / 2.0f - w / 2.0f), juce::roundToInt (H / 2.0f + d / 2.0f + 10.0f),
                     juce::roundToInt (w), 18);
}

juce::Colour PresetComponent::getPaintedRingColour() const
{
    if (! connected)
        return juce::Colours::white.withAlpha (disconnectedRingAlpha);
    // The floor keeps the ring visible at the bottom of a cycle: a level of 0.1 is painted at
    // 0.25, a level of 0.6 as it is.
    return ringColour.withAlpha (juce::jlimit (0.0f, 1.0f, juce::jmax (pulseLevel, pulseFloor)));
}

juce::Rectangle<float> PresetComponent::getInnerCircle() const
{
    // The ring's stroke is 5 wide and centred on this circle. For a circle of 80 the result is 70
    // across and the stroke spans 65 to 75, inside the bounds and over the cover's edge. The
    // limits stop a tiny circle from shrinking below zero.
    return circleBounds.reduced (juce::jmin (5.0f, circleBounds.getWidth() / 2.0f),
                                 juce::jmin (5.0f, circleBounds.getHeight() / 2.0f));
}

const juce::Image& PresetComponent::getLayer (CircleLayer& layer, juce::Image::PixelFormat format, float scale,
                                              const std::function<void (juce::Graphics&)>& draw) const
{
    if (layer.image.isValid() && scale == layer.scale)
        return layer.image;

    const auto area = circleBounds.getSmallestIntegerContainer();
    layer.scale = scale;
    layer.image = juce::Image (format, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                               juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true);
    juce::Graphics g (layer.image);
    // Lets draw work in the component's coordinates: with the area at (110, 80) and a scale of 2,
    // the point (115, 85) lands on pixel (10, 10).
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
    draw (g);
    return layer.image;
}

void PresetComponent::lay (juce::Graphics& g, const juce::Image& layer, float scale, bool inCurrentColour) const
{
    const auto area = circleBounds.getSmallestIntegerContainer();
    // Undoes the layer's own transform. Together with the context's scale, one layer pixel then
    // meets one physical pixel.
    g.drawImageTransformed (
        layer, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()),
        inCurrentColour);
}

void PresetComponent::paint (juce::Graphics& g)
{
    if (circleBounds.isEmpty())
        return;
    // Pulse frames paint here about thirty times a second: the cover cut to
    // its circle and the ring's shape are drawn once and laid on the pixels.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (coverImage.isValid())
        lay (g,
             getLayer (cutCover, juce::Image::ARGB, scale,
                       [this] (juce::Graphics& layer)
                       {
                           juce::Path clip;
                           clip.addEllipse (getInnerCircle());
                           layer.reduceClipRegion (clip);
                           // The cover is stretched over the whole circle but clipped to the inner
                           // one, so its outermost rim is cut away.
                           layer.drawImage (coverImage, circleBounds, juce::RectanglePlacement::stretchToFit);
                       }),
             scale, false);
    // The ring layer holds coverage only and takes its colour from here, so a pulse frame changes
    // the colour's alpha without drawing the shape again.
    g.setColour (getPaintedRingColour());
    lay (g,
         getLayer (ringShape, juce::Image::SingleChannel, scale,
                   [this] (juce::Graphics& layer)
                   {
                       layer.setColour (juce::Colours::white);
                       layer.drawEllipse (getInnerCircle(), 5.0f);
                   }),
         scale, true);
}

bool PresetComponent::hitTest (int x, int y)
{
    // Clicks count in the square around the circle, corners included, and on the label; elsewhere
    // they go to whatever lies behind the badge. The label takes no clicks itself, so those on it
    // arrive here.
    const juce::Rectangle<int> circle (juce::roundToInt (circleBounds.getX()), juce::roundToInt (circleBounds.getY()),
                                       juce::roundToInt (circleBounds.getWidth()),
                                       juce::roundToInt (circleBounds.getHeight()));
    return circle.contains (x, y) || label.getBounds().contains (x, y);
}

void PresetComponent::mouseUp (const juce::MouseEvent&)
{
    if (! connected)
        return;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // Widens the search one ancestor at a time, so the badge needs no pointer to the slider
        // and the nearest match wins. Without a match the click does nothing.
        if (auto* presetsTab = findButtonInGroup (*parent, sliderTabRadioGroup))
        {
            presetsTab->setToggleState (true, juce::sendNotificationSync);
            return;
        }
    }
}

void PresetComponent::timerCallback()
{
    // Makes the timer fire once per idle period; a new connection or a pad change starts the next
    // countdown.
    stopTimer();
    if (connected)
        startPulseAnimation();
}

void PresetComponent::handleAsyncUpdate()
{
    // A pulse frame changes the ring and nothing else: the rest of the
    // badge (three times the ring's size each way) is not painted again.
    repaint (getRingArea());
}

juce::Rectangle<int> PresetComponent::getRingArea() const
{
    return circleBounds.getSmallestIntegerContainer().expanded (1);
}

void PresetComponent::startPulseAnimation()
{
    auto* container = findParentComponentOfClass<VisualizerComponent>();
    if (container == nullptr)
        return;
    auto& animator = container->getAnimator();

    // Each cycle lasts between 4 and 8 seconds. A random draw of 0.5 gives 6 seconds, which at 30
    // frames per second makes 180 frames.
    const float seconds = 4.0f + 4.0f * juce::Random::getSystemRandom().nextFloat();
    const int frames = juce::jmax (1, (int) ((float) animator.getFramesPerSecond() * seconds + 0.5f));

    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (1.0f, 1.0f, 0.0f, std::make_unique<SinusoidCurve> (frames)));
    juce::Component::SafePointer<PresetComponent> safe (this);
    sequence->onUpdate (
        [safe] (int, float v)
        {
            if (auto* badge = safe.getComponent())
            {
                // Maps the sine from -1..1 to 0..1, so -1 gives 0 and 0 gives 0.5. The
                // asynchronous update moves the repaint to the message thread and merges frames
                // that arrive before it runs.
                badge->pulseLevel = juce::jmin ((v + 1.0f) / 2.0f, 1.0f);
                // Disconnected, the ring is drawn the same at every level.
                if (badge->connected)
                    badge->triggerAsyncUpdate();
            }
        });
    // A cycle that ends by itself starts the next; a cancelled one does not.
    sequence->onCompletion (
        [safe] (int id)
        {
            auto* badge = safe.getComponent();
            if (badge != nullptr && id == badge->pulseId)
            {
                badge->pulse = nullptr;
                badge->pulseId = 0;
                badge->startPulseAnimation();
            }
        });

    // The animator takes ownership of the sequence, and pulse is a plain pointer taken before the
    // move empties the unique_ptr. The lock covers both assignments, so other holders of it see
    // pointer and id change together.
    const juce::ScopedLock sl (animator.getLock());
    pulse = sequence.get();
    pulseId = animator.addAnimation (std::move (sequence));
}

void PresetComponent::cancelPulse()
{
    auto* container = findParentComponentOfClass<VisualizerComponent>();
    if (container == nullptr)
        return;
    auto& animator = container->getAnimator();
    const juce::ScopedLock sl (animator.getLock());
    // Tested under the lock, because a cycle that ends by itself clears or replaces the pointer.
    if (pulse == nullptr)
        return;
    pulse->cancelToEnd();
    // Cleared before removeDone(): a completion reported from there compares its id with 0 and
    // starts no new cycle.
    pulse = nullptr;
    pulseId = 0;
    animator.removeDone();
}

void PresetComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Only pad velocity and bump count as playing; other changes in the tree leave the countdown
    // and the pulse alone.
    if (property != Gesture::Pad::VelocityId && property != Gesture::Mode::BumpId)
        return;
    startTimer (idleMs);
    cancelPulse();
}
