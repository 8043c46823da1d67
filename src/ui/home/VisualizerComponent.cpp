/*
 * Links the instrument's state trees to the performance tree that the stacked visualizers draw
 * from. The constructor fills the tree, builds the visualizers and badge, hooks up the property
 * listeners and then applies the state already present. Later reports pass through the poster to
 * changeMode(), changeTuning() and changeMidiMode(), which write into the performance. The gesture
 * parser works on that same tree, so its smoothings are cancelled when a part loses its active
 * place or the connection ends. Teardown stops the animations before the visualizers go.
 */
#include "ui/home/VisualizerComponent.h"

#include "ui/home/DiscVisualizer.h"
#include "ui/home/GestureMode.h"
#include "ui/home/GestureModeList.h"
#include "ui/home/GesturePad.h"
#include "ui/home/GesturePadList.h"

const juce::Identifier VisualizerComponent::ModeId ("mode");
const juce::Identifier VisualizerComponent::PresetId ("preset");

juce::Font VisualizerComponent::VisualizerLookAndFeel::getLabelFont (juce::Label& label)
{
    // The component ID picks the font: "mode" gets the bold 20 point high one, and any other label
    // the regular 16.
    if (label.getComponentID() == ModeId.toString())
        return getBoldFont().withHeight (20.0f);
    return getRegularFont().withHeight (16.0f);
}

const std::array<VisualizerComponent::ModeSetup, VisualizerComponent::numSlots>& VisualizerComponent::getDefaultModes()
{
    // The index of an entry is its slot in the mode list and in visualizers, and paint() takes
    // slot 0 for the drums, so the order must not change. Notes are listed in pad order, as
    // changeTuning() overwrites them by index.
    static const std::array<ModeSetup, numSlots> setups { {
        { "Drums", 10, 0xFF19DCB4, 0xFF08A368, { 36, 38, 42, 49, 43, 45, 51, 70 } },
        { "Bass", 9, 0xFF5028F5, 0xFF1F108E, { 48, 50, 52, 53, 55, 57, 59, 60 } },
        { "Chords", 16, 0xFFFFA019, 0xFFE2770C, { 48, 50, 52, 53, 55, 57, 59, 60 } },
        { "Lead", 1, 0xFFEB5AAF, 0xFFBC2682, { 60, 62, 64, 67, 69, 72, 74, 76 } },
    } };
    return setups;
}

std::vector<int> VisualizerComponent::parseTuning (const juce::String& text)
{
    std::vector<int> notes;
    if (text.isEmpty())
        return notes;
    int start = 0;
    for (;;)
    {
        // "36,,40" yields 36, 0, 40, and "36," yields 36, 0: an empty token still takes its place,
        // so later notes stay on their own pads.
        const int comma = text.indexOfChar (start, ',');
        notes.push_back (text.substring (start, comma < 0 ? text.length() : comma).getIntValue());
        if (comma < 0)
            return notes;
        start = comma + 1;
    }
}

VisualizerComponent::VisualizerComponent (const juce::ValueTree& runtimeDeviceTree,
                                          const juce::ValueTree& performanceTree)
{
    setOpaque (true); // paint fills the whole area, so nothing behind need be painted
    setLookAndFeel (&lookAndFeel);
    // The bumps and the pulse are drawn here only: their frames ride the
    // window's display frames rather than waking the message thread on a
    // timer of their own, and stand still while the container is not on
    // screen (its page slid away, the window closed or minimised), going on
    // from where they were once it shows again.
    animator.followDisplayOf (*this, true);
    // Must come before the modes are added, since modes() wraps its list inside this tree.
    performance.wrapOrCreate (performanceTree);

    const auto& setups = getDefaultModes();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto& s = setups[(size_t) slot];
        addMode<ModeVisualizer> (slot, Gesture::Mode::create (s.name, s.channel, juce::Colour (s.color),
                                                              juce::Colour (s.fillColor), s.notes));
    }
    // Swaps each ModeVisualizer for a DiscVisualizer on the same mode tree. Moving the new one
    // into the slot deletes the old one, which removes itself from this component.
    for (int slot = 0; slot < numSlots; ++slot)
        setModeVisualizer<DiscVisualizer> (slot);

    badge = std::make_unique<PresetComponent> (runtimeDeviceTree, performance.valueTree);
    addAndMakeVisible (*badge);
    badge->setAlwaysOnTop (true);

    deviceProperties.wrap (runtimeDeviceTree);
    if (deviceProperties.isBound())
        deviceProperties.valueTree.addListener (&deviceProperties);
    // The change methods are for the message thread, so each handler hands its work to the poster.
    // Values are captured by copy because a queued call can outlive the arguments it came with.
    deviceProperties.onActiveMode = [this] (LumoMode::ModeId m) { poster.runOrPost ([this, m] { changeMode (m); }); };
    deviceProperties.onTuning = [this] (LumoMode::ModeId m, juce::String t)
    { poster.runOrPost ([this, m, t] { changeTuning (m, t); }); };
    deviceProperties.onMidiMode = [this] (LumoDeviceProperties::MidiMode x)
    { poster.runOrPost ([this, x] { changeMidiMode (x); }); };
    // A name reported for a part also makes that part the active one; the text itself is not used
    // here.
    deviceProperties.onPresetName = [this] (LumoMode::ModeId m, juce::String)
    { poster.runOrPost ([this, m] { changeMode (m); }); };
    deviceProperties.onSongName = [this] (juce::String)
    {
        poster.runOrPost (
            [this]
            {
                // The active part is read when the call runs, not when the song name arrived, so a
                // queued call uses the latest value.
                const int active = deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId];
                changeMode ((LumoMode::ModeId) active);
            });
    };

    commProperties.wrap (runtimeDeviceTree);
    if (commProperties.isBound())
        commProperties.valueTree.addListener (&commProperties);
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus s)
    {
        poster.runOrPost (
            [this, s]
            {
                if (s == CommProperties::Connected)
                    changeMode ((LumoMode::ModeId) (
                                    int) deviceProperties.valueTree[LumoDeviceProperties::ActiveModePropertyId]);
                else
                {
                    // The handler is installed before the parser is created, hence the null check.
                    // Smoothings are cancelled ahead of the reset so they do not carry on over the
                    // values it restores.
                    if (gestureParser != nullptr)
                        gestureParser->cancelAllSmoothing();
                    performance.reset();
                }
            });
    };

    gestureParser = std::make_unique<MidiGestureParser> (performance.valueTree);

    // Listeners report later changes, not values already in the tree, so the present state is
    // applied once by hand. A missing property converts to 0. An empty tuning changes no pad and
    // leaves the default notes in place.
    const auto& state = deviceProperties.valueTree;
    changeMidiMode ((LumoDeviceProperties::MidiMode) (int) state[LumoDeviceProperties::MidiModePropertyId]);
    changeMode ((LumoMode::ModeId) (int) state[LumoDeviceProperties::ActiveModePropertyId]);
    for (int m = LumoMode::Drums; m <= LumoMode::Lead; ++m)
        changeTuning ((LumoMode::ModeId) m, deviceProperties.getTuning ((LumoMode::ModeId) m));
}

VisualizerComponent::~VisualizerComponent()
{
    if (deviceProperties.isBound())
        deviceProperties.valueTree.removeListener (&deviceProperties);
    if (commProperties.isBound())
        commProperties.valueTree.removeListener (&commProperties);

    // No frame runs from here on; cancelled animations report their end
    // values, and their callbacks hold safe pointers to the visualizers.
    animator.setManualFrameStep (true);
    // Runs while the visualizers still exist, so the end values reach them before they are
    // destroyed below.
    animator.cancelAllToEnd();
    stopTimer();
    for (int slot = numSlots - 1; slot >= 0; --slot)
        visualizers[(size_t) slot].reset();
    badge.reset();
    // The look and feel is a member and must be detached before it is destroyed.
    setLookAndFeel (nullptr);
}

// The returned tree refers to shared data, so a child appended to it lands in the performance
// itself.
juce::ValueTree VisualizerComponent::modes()
{
    Gesture::ModeList list;
    list.wrapOrCreate (performance.valueTree);
    return list.valueTree;
}

void VisualizerComponent::changeMidiMode (LumoDeviceProperties::MidiMode midiMode)
{
    // Any value other than MidiModePerPart selects routing to the active part.
    performance.setValue (midiMode == LumoDeviceProperties::MidiModePerPart ? Gesture::Performance::midiModeByChannel
                                                                            : Gesture::Performance::midiModeActiveMode,
                          Gesture::Performance::MidiModeId, true);
}

void VisualizerComponent::changeMode (LumoMode::ModeId mode)
{
    // The unsigned cast covers both ends in one test: -1 becomes 4294967295 and is rejected just
    // as 4 is, leaving 0 to 3.
    if ((unsigned int) mode > 3u)
        return;
    // The part that was active is reset to rest: its smoothings end with it.
    if (gestureParser != nullptr)
        gestureParser->cancelSmoothingIn (performance.getMode (performance.getActiveModeNumber()));
    // The number changes after the smoothings are cancelled, because the lookup above needs the
    // outgoing part's number.
    performance.setActiveModeNumber (mode);
    setZOrder();
}

void VisualizerComponent::changeTuning (LumoMode::ModeId mode, const juce::String& tuning)
{
    const auto pads = performance.getMode (mode).getChildWithName (Gesture::PadList::PadListId);
    const auto notes = parseTuning (tuning);
    // Stops at the shorter of the two lists: three notes for eight pads change the first three and
    // leave the other five as they were.
    for (int i = 0; i < pads.getNumChildren() && i < (int) notes.size(); ++i)
    {
        Gesture::Pad pad;
        pad.wrap (pads.getChild (i));
        pad.setValue (notes[(size_t) i], Gesture::Pad::NoteId, true);
    }
}

// Each toBack() goes behind the ones before it, so the first in the list ends up in front. The
// constructor gets here through changeMode(), and at that point a subclass's override is not
// called.
void VisualizerComponent::setZOrder()
{
    // Back to front: Bass, Lead, Chords, Drums; the badge stays on top.
    for (int slot : { LumoMode::Drums, LumoMode::Chords, LumoMode::Lead, LumoMode::Bass })
        if (auto* v = visualizers[(size_t) slot].get())
            v->toBack();
}

void VisualizerComponent::resized()
{
    // place() calls this while the constructor is still filling the slots and before the badge
    // exists, so both may be null.
    for (auto& v : visualizers)
        if (v != nullptr)
            v->setBounds (getLocalBounds());
    if (badge != nullptr)
        badge->setBounds (getLocalBounds());
}

void VisualizerComponent::paint (juce::Graphics& g)
{
    // Covers the full area, as the opaque flag set in the constructor requires.
    g.fillAll (juce::Colours::black);
    if (auto* drums = visualizers[0].get())
    {
        // Draws the drum pad outlines in dark grey, turned by 22.5 degrees (pi / 8) about the
        // centre of the drums visualizer. Each shape is a copy, so the transform does not touch
        // the visualizer's own paths.
        const auto rotation = juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 8.0f,
                                                               drums->getWidth() * 0.5f, drums->getHeight() * 0.5f);
        g.setColour (juce::Colour (0xFF141414));
        for (auto shape : drums->getPadShapes())
        {
            shape.applyTransform (rotation);
            g.fillPath (shape);
        }
    }
}
