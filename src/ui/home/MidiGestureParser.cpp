/*
 * Turns incoming MIDI messages into changes of the performance tree. midiCallback decodes a
 * message and posts the result; apply then finds the mode and either writes a note's state at once
 * or looks the controller up in the mode's gesture table. Controller values do not jump:
 * smoothValue moves a property towards its target over the animator's frames. The running
 * movements are kept by id in smoothings, which smoothValue and the cancel methods use under the
 * animator's lock because its callbacks work on the same objects.
 */
#include "ui/home/MidiGestureParser.h"

#include "ui/home/GestureList.h"
#include "ui/home/GestureMessageKind.h"
#include "ui/home/GestureMode.h"
#include "ui/home/GesturePad.h"
#include "ui/home/GesturePadList.h"

#include <cmath>

using Gesture::Control;
namespace Kind = Gesture::MessageKind;

/** One smoothed property: moves by factor times the remaining distance each
    frame and snaps to the target within the tolerance. The target can move
    while it runs. */
struct MidiGestureParser::Smoothing
{
    juce::ValueTree tree;
    juce::Identifier property;
    float value = 0.0f;
    float target = 0.0f;
    float factor = 0.5f;
    bool arrived = false;
    // Ends the animation and stops its writes, so the property keeps the value it has.
    bool cancelled = false;

    float step()
    {
        // From 0 to 1 with factor 0.5 the values are 0.5, 0.75, 0.875. The steps keep shrinking,
        // so the snap below is what makes the movement end on the target.
        value += factor * (target - value);
        if (std::abs (target - value) <= tolerance)
        {
            value = target;
            arrived = true;
        }
        return value;
    }
};

namespace
{
/** Drives a smoothing from the animator's frames. */
class SmoothingCurve : public AnimationCurve
{
public:
    explicit SmoothingCurve (std::function<float()> stepFunction, std::function<bool()> arrivedFunction)
        : stepOnce (std::move (stepFunction)), arrived (std::move (arrivedFunction))
    {
    }

    // The passed value is ignored: the smoothing keeps its own, because its target can move.
    float next (float) override { return stepOnce(); }
    bool hasArrived (float, float) const override { return arrived(); }

private:
    std::function<float()> stepOnce;
    std::function<bool()> arrived;
};
} // namespace

std::optional<MidiGestureParser::Decoded> MidiGestureParser::decode (const juce::MidiMessage& message)
{
    // Messages without a channel, such as system messages, report channel 0.
    if (message.getRawDataSize() < 1 || message.getChannel() == 0)
        return std::nullopt;

    Decoded d;
    d.channel = message.getChannel();
    // A note-on with velocity 0 is a release in MIDI: false keeps it out here and true lets it in
    // below.
    if (message.isNoteOn (false))
    {
        d.kind = Decoded::Kind::notePress;
        d.control = Kind::note;
        d.num = message.getNoteNumber();
        d.value = message.getVelocity() / 127.0f;
    }
    else if (message.isNoteOff (true))
    {
        d.kind = Decoded::Kind::noteRelease;
        d.control = Kind::note;
        d.num = message.getNoteNumber();
        d.value = 0.0f;
    }
    else if (message.isPitchWheel())
    {
        d.control = Kind::pitchBend;
        d.value = pitchBendValue (message.getPitchWheelValue());
    }
    else if (message.isChannelPressure())
    {
        d.control = Kind::channelPressure;
        d.value = message.getChannelPressureValue() / 127.0f;
    }
    else if (message.isController())
    {
        d.control = Kind::controlChange;
        d.num = message.getControllerNumber();
        d.value = message.getControllerValue() / 127.0f;
    }
    else
    {
        return std::nullopt;
    }
    return d;
}

float MidiGestureParser::pitchBendValue (int raw)
{
    // Raw 8191 gives 0, 8362 gives 1 and 8020 gives -1. Values beyond are held at the limit, so a
    // small part of the wheel's travel covers the whole range.
    return juce::jlimit (-1.0f, 1.0f, (float) (raw - 8191) / 171.0f);
}

MidiGestureParser::MidiGestureParser (const juce::ValueTree& performanceTree)
{
    wrapOrCreate (performanceTree);
}

MidiGestureParser::~MidiGestureParser()
{
    // Posted calls hold this, so they are cancelled first; the flags then keep running smoothings
    // from writing to the tree.
    poster.cancelPending();
    const juce::ScopedLock sl (animator.getLock());
    for (auto& entry : smoothings)
        entry.second->cancelled = true;
}

void MidiGestureParser::midiCallback (const juce::MidiMessage& message)
{
    // The decoded copy travels with the call, so the message need not outlive this method. What
    // decode rejects is dropped.
    if (const auto decoded = decode (message))
        poster.post ([this, d = *decoded] { apply (d); });
}

void MidiGestureParser::apply (const Decoded& message)
{
    switch (message.kind)
    {
        case Decoded::Kind::notePress:
            handleNote (message.channel, message.num, message.value, true);
            break;
        case Decoded::Kind::noteRelease:
            handleNote (message.channel, message.num, 0.0f, false);
            break;
        case Decoded::Kind::controller:
            handleController (message.channel, message.control, message.num, message.value);
            break;
    }
}

juce::ValueTree MidiGestureParser::findMode (int channel) const
{
    // -1 passes the upper test below and makes getMode return an invalid tree, so a channel
    // without a mode is ignored.
    int index = -1;
    if ((int) valueTree[MidiModeId] == midiModeActiveMode)
    {
        index = getActiveModeNumber();
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            if (modeChannels[i] == channel)
                index = i;
    }
    return index < getModeCount() ? getMode (index) : juce::ValueTree();
}

void MidiGestureParser::handleNote (int channel, int note, float value, bool press)
{
    Gesture::Mode mode;
    mode.wrap (findMode (channel));
    if (! mode.isBound())
        return;

    Gesture::GestureList gestures;
    gestures.wrap (mode.valueTree);
    if (gestures.isBound())
    {
        const auto kind = (Control) gestures.findGesture (Kind::note, note);
        if (kind == Control::bump)
        {
            // A release arrives with value 0 and so ends the bump. A bump note does not reach the
            // pads.
            mode.setValue (value, Gesture::Mode::BumpId, true);
            return;
        }
        // In a mode with another name the note goes on to the pads.
        if (kind == Control::shakeSwitch && mode.valueTree[Gesture::Mode::NameId].toString() == "Drums")
        {
            mode.setValue (press, Gesture::Mode::ShakeOnId, true);
            // handleController ignores shake once the switch is off, so the value has to be
            // brought back to 0 here.
            if (! press)
                setModeGesture (mode.valueTree, channel, Control::shake, 0.0f);
            return;
        }
    }

    // Octaves are ignored: note 64 has class 4 and reaches pads for 52, 64 and 76 alike.
    const int pitchClass = note % 12;
    for (auto child : mode.getPads())
    {
        Gesture::Pad pad;
        pad.wrap (child);
        if (! pad.isBound() || (int) child[Gesture::Pad::NoteId] % 12 != pitchClass)
            continue;
        pad.setValue (press ? value : 0.0f, Gesture::Pad::VelocityId, true);
        // Velocity and channel together mark the pad as held, which handleController checks before
        // it applies pad gestures.
        pad.setValue (press ? channel : -1, Gesture::Pad::ChannelId, true);
    }
}

void MidiGestureParser::handleController (int channel, int kind, int num, float value)
{
    const auto mode = findMode (channel);
    Gesture::GestureList gestures;
    gestures.wrap (mode);
    if (! gestures.isBound())
        return;

    const auto control = (Control) gestures.findGesture (kind, num);
    switch (control)
    {
        case Control::padPressure:
        case Control::padVibrato:
        case Control::padRadiate:
        {
            const auto& property = control == Control::padPressure  ? Gesture::Pad::PressureId
                                   : control == Control::padVibrato ? Gesture::Pad::VibratoId
                                                                    : Gesture::Pad::RadiateId;
            const float factor = control == Control::padVibrato ? 0.6f : 0.5f;
            const auto pads = mode.getChildWithName (Gesture::PadList::PadListId);
            for (int i = 0; i < pads.getNumChildren(); ++i)
            {
                const auto pad = pads.getChild (i);
                // Expression goes only to held pads that were pressed on the same channel, so
                // notes on separate channels can be shaped one by one.
                if ((float) pad[Gesture::Pad::VelocityId] > 0.0f && (int) pad[Gesture::Pad::ChannelId] == channel)
                    smoothValue (smoothingId (channel, control, i), pad, property, value, factor);
            }
            break;
        }
        case Control::tilt:
        case Control::spin:
        case Control::move:
            setModeGesture (mode, channel, control, value);
            break;
        case Control::shake:
            if ((bool) mode[Gesture::Mode::ShakeOnId])
                setModeGesture (mode, channel, control, value);
            break;
        case Control::resetAll:
            if (channel == 1)
            {
                // Has to come before reset, or running smoothings would write over the rest
                // values. On channels other than 1 the message is ignored.
                cancelAllSmoothing();
                reset();
            }
            break;
        case Control::bump:
        case Control::shakeSwitch:
        case Control::none:
            break;
    }
}

void MidiGestureParser::setModeGesture (juce::ValueTree mode, int channel, Control control, float value)
{
    struct Row
    {
        Control control;
        const juce::Identifier& property;
        float factor;
    };
    // The factor sets the pace: tilt going from 0 to 1 passes 0.3, 0.51 and 0.657, while spin
    // covers a tenth of the gap per frame. A control without a row does nothing.
    const Row rows[] = { { Control::tilt, Gesture::Mode::TiltId, 0.3f },
                         { Control::spin, Gesture::Mode::SpinId, 0.1f },
                         { Control::move, Gesture::Mode::MoveId, 0.3f },
                         { Control::shake, Gesture::Mode::ShakeId, 0.7f } };
    for (const auto& row : rows)
        if (row.control == control)
            smoothValue (smoothingId (channel, control), mode, row.property, value, row.factor);
}

void MidiGestureParser::smoothValue (int id, juce::ValueTree tree, const juce::Identifier& property, float target,
                                     float factor)
{
    const juce::ScopedLock sl (animator.getLock());

    // A value on its way to another target follows the new one, even when the
    // new target is close to where the value happens to stand: otherwise it
    // would go on to the old target and stay there.
    const auto found = smoothings.find (id);
    if (found != smoothings.end() && ! found->second->arrived && ! found->second->cancelled)
    {
        found->second->target = target;
        return;
    }

    const float current = (float) tree[property];
    // Already close enough, so no animation starts and the property keeps its value.
    if (std::abs (current - target) <= tolerance)
        return;

    auto smoothing = std::make_shared<Smoothing>();
    smoothing->tree = tree;
    smoothing->property = property;
    smoothing->value = current;
    smoothing->target = target;
    smoothing->factor = factor;

    // A plain pointer for the curve: the shared pointer in onUpdate keeps the smoothing alive with
    // the sequence, even after its map entry is erased.
    auto* s = smoothing.get();
    auto sequence = std::make_unique<AnimationSequence>();
    sequence->then (std::make_unique<AnimatedValue> (
        current, target, tolerance,
        std::make_unique<SmoothingCurve> ([s] { return s->step(); }, [s] { return s->arrived || s->cancelled; })));
    // The smoothing's own value is written: it follows a moved target, where
    // the animated value's end stays the first target.
    sequence->onUpdate (
        [smoothing] (int, float)
        {
            if (! smoothing->cancelled)
                smoothing->tree.setProperty (smoothing->property, (double) smoothing->value, nullptr);
        });
    sequence->onCompletion (
        [this, id, s] (int)
        {
            const auto entry = smoothings.find (id);
            // A newer smoothing can have taken this id in the meantime, and its entry has to stay.
            if (entry != smoothings.end() && entry->second.get() == s)
                smoothings.erase (entry);
        });
    smoothings[id] = smoothing;
    animator.addAnimation (std::move (sequence));
}

void MidiGestureParser::cancelSmoothingIn (const juce::ValueTree& part)
{
    const juce::ScopedLock sl (animator.getLock());
    for (auto entry = smoothings.begin(); entry != smoothings.end();)
    {
        const auto& tree = entry->second->tree;
        // Matches the part itself and nodes at any depth below it, so passing a mode covers its
        // pads.
        if (tree == part || tree.isAChildOf (part))
        {
            // Erasing alone would not stop the writes, as the sequence still holds the smoothing.
            entry->second->cancelled = true;
            entry = smoothings.erase (entry);
        }
        else
        {
            ++entry;
        }
    }
}

void MidiGestureParser::cancelAllSmoothing()
{
    const juce::ScopedLock sl (animator.getLock());
    // The flags come first, so that ending the animations below writes nothing more into the tree.
    for (auto& entry : smoothings)
        entry.second->cancelled = true;
    smoothings.clear();
    animator.cancelAllToEnd();
    animator.removeDone();
}
