#pragma once

#include <cstdint>

struct SynthVoice;

/** Per-channel MIDI state of a synth part, so that a voice started on a
    channel picks up that channel's bend and controller values. Channel 0 is
    global: its bend, controllers and hold pedals act on every channel. */
struct ChannelMIDIStates
{
    static constexpr uint8_t sustainBit = 1;
    static constexpr uint8_t sostenutoBit = 2;

    int16_t bend[16];
    uint8_t pressure[16];
    uint8_t controllers[3][16]; // CC-A, CC-B, CC-C
    uint8_t hold[16];
    uint8_t bendRange[16];

    ChannelMIDIStates() noexcept;

    /** Bends, pressures, controllers and hold flags back to rest; bend ranges stay. */
    void reset() noexcept;

    /** The pitch factor of a bend value over a range in semitones. */
    static float bendFactor (int range, int value) noexcept;
    /** Of channel c, including channel 0's bend for c != 0. */
    float pitchFactor (int channel) const noexcept;
    /** Controller source k (0..2) as a voice on channel c hears it. */
    uint8_t sourceValue (int k, int channel) const noexcept;

    /** Gives a voice about to start on channel c that channel's pitch factor and controller sources. */
    void setVoiceBendAndCCs (SynthVoice& voice, int channel) const noexcept;

    bool sustainDown (int channel) const noexcept { return (hold[channel] & sustainBit) != 0; }
    bool sostenutoDown (int channel) const noexcept { return (hold[channel] & sostenutoBit) != 0; }
    /** Whether a hold keeps a note of this channel with these hold-mask bits (2: own sostenuto, 4: channel 0's). */
    bool holds (int channel, uint8_t mask) const noexcept
    {
        return sustainDown (channel) || sustainDown (0) || (sostenutoDown (channel) && (mask & 2) != 0) ||
               (sostenutoDown (0) && (mask & 4) != 0);
    }
    /** The hold-mask bits of a note started now on channel c. */
    uint8_t sostenutoMaskAtNoteOn (int channel) const noexcept
    {
        return (uint8_t) ((hold[channel] & sostenutoBit) | (sostenutoDown (0) ? 4 : 0));
    }
};
