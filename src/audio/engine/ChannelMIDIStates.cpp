/*
 * Turns the stored per-channel MIDI values into the pitch factor and controller sources of a
 * starting voice, folding channel 0's values into those of the other channels.
 */
#include "audio/engine/ChannelMIDIStates.h"

#include "audio/engine/EngineMath.h"
#include "audio/engine/SynthVoice.h"

#include <cmath>

ChannelMIDIStates::ChannelMIDIStates() noexcept
{
    for (int c = 0; c < 16; ++c)
        bendRange[c] = c == 0 ? 2 : 48;
    reset();
}

void ChannelMIDIStates::reset() noexcept
{
    for (int c = 0; c < 16; ++c)
    {
        bend[c] = 8192;
        pressure[c] = 0;
        hold[c] = 0;
        for (auto& row : controllers)
            row[c] = 0;
    }
}

float ChannelMIDIStates::bendFactor (int range, int value) noexcept
{
    const int x = value * range;
    // The bend splits into octaves o, a table step i of 0 to 11 and a fraction fr; floor keeps i
    // non-negative for downward bends. Range 2 with value 0 gives s = -2, so o = -1 and i = 10.
    const int s = (int) std::floor ((double) x / 8192.0) - range;
    const float fr = (float) (x - (int) std::floor ((double) x / 8192.0) * 8192) / 8192.0f;
    const int o = (int) std::floor ((double) s / 12.0);
    const int i = s - 12 * o;
    const float* T = EngineMath::semis_tab + 12;
    return (T[i] + (T[i + 1] - T[i]) * fr) * std::ldexp (1.0f, o);
}

float ChannelMIDIStates::pitchFactor (int c) const noexcept
{
    const float own = bendFactor (bendRange[c], bend[c]);
    // Multiplying the factors adds the two bends in semitones.
    return c == 0 ? own : own * bendFactor (bendRange[0], bend[0]);
}

uint8_t ChannelMIDIStates::sourceValue (int k, int c) const noexcept
{
    // Two 7-bit controller values sum to at most 254, which still fits the byte.
    return c != 0 ? (uint8_t) (controllers[k][0] + controllers[k][c]) : controllers[k][0];
}

void ChannelMIDIStates::setVoiceBendAndCCs (SynthVoice& voice, int c) const noexcept
{
    voice.setPitchFactor (pitchFactor (c));
    for (int k = 0; k < 3; ++k)
        voice.setSource (SynthVoice::ccASource + k, sourceValue (k, c));
}
