#pragma once

#include "device/link/MidiIo.h"
#include "foundation/MessageThreadPoster.h"
#include "platform/Animator.h"
#include "ui/home/GestureControl.h"
#include "ui/home/GesturePerformance.h"

#include <map>
#include <memory>
#include <optional>

/** Turns the instrument's MIDI output into the gesture model: held pads at
    once, continuous values (pressure, vibrato, radiate, tilt, spin, move,
    shake) smoothed frame by frame towards each new value.

    Messages arrive on the MIDI input thread, where they are only decoded; the
    decoded messages are posted to the message thread in their order, and every
    write to the performance tree and every smoothing step happens there, so
    the tree is never used by two threads at once. */
class MidiGestureParser : public MidiIo::MidiListenerType, public Gesture::Performance
{
public:
    /** A MIDI message reduced to what drives a gesture. */
    struct Decoded
    {
        enum class Kind
        {
            notePress,
            noteRelease,
            controller
        };

        Kind kind = Kind::controller;
        int channel = 0; // 1..16
        int control = 0; // Gesture::MessageKind
        int num = -1;    // note or controller number, -1 for pressure and bend
        float value = 0.0f;
    };

    /** The decoded form of a note, pitch bend, channel pressure or control
        change; nothing for every other message. */
    static std::optional<Decoded> decode (const juce::MidiMessage& message);

    /** The vibrato value of a raw 14-bit pitch bend: rest at 8191, full
        deflection 171 steps either side. */
    static float pitchBendValue (int raw);

    static constexpr int framesPerSecond = 30;
    static constexpr float tolerance = 0.005f;

    /** Binds to the performance tree (creating one with the defaults when the
        given tree holds none). */
    explicit MidiGestureParser (const juce::ValueTree& performanceTree);
    ~MidiGestureParser() override;

    /** Any thread: decodes the message and posts it to the message thread. */
    void midiCallback (const juce::MidiMessage& message) override;

    // Message thread only.
    void apply (const Decoded& message);
    void handleNote (int channel, int note, float value, bool press);
    void handleController (int channel, int kind, int num, float value);
    juce::ValueTree findMode (int channel) const;
    void setModeGesture (juce::ValueTree mode, int channel, Gesture::Control control, float value);
    void smoothValue (int id, juce::ValueTree tree, const juce::Identifier& property, float target, float factor);

    /** Identifies what a smoothing drives: a pad value, or (pad index 0) a mode value. */
    static int smoothingId (int channel, Gesture::Control control, int padIndex = 0)
    {
        return channel * 88 + (int) control * 8 + padIndex;
    }

    Animator& getAnimator() { return animator; }

    /** Stops every smoothing that writes into the part's tree or its pads', so
        a part that has been reset keeps its rest values until new gestures come. */
    void cancelSmoothingIn (const juce::ValueTree& part);

    /** Stops every smoothing, before the whole performance is reset. */
    void cancelAllSmoothing();

    /** The channel that addresses each mode in channel mode, by mode index. */
    static constexpr int modeChannels[4] = { 10, 9, 16, 1 };

private:
    struct Smoothing;

    Animator animator { framesPerSecond };
    std::map<int, std::shared_ptr<Smoothing>> smoothings;
    MessageThreadPoster poster; // last: queued messages are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGestureParser)
};
