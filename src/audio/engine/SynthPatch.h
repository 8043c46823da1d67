/*
 * Stores a synth part's settings as raw bytes, addressed by the SynthParam indices. Callers choose
 * the signedness: operator[] gives 0 to 255 and s() gives -128 to 127. Indices must lie within 0
 * to 127.
 */
#pragma once

#include <cstdint>

/** The 128-byte sound block of one synth part; byte i is row i of
    `synth_voice_parameters`. */
struct SynthPatch
{
    uint8_t bytes[128];

    /* A byte of 0xF4 reads as 244 here but as -12 through s(), so signed settings such as octave
       and detune need s(). */
    uint8_t operator[] (int i) const noexcept { return bytes[i]; }
    uint8_t& operator[] (int i) noexcept { return bytes[i]; }
    /** A byte read as signed two's complement. */
    int32_t s (int i) const noexcept { return (int8_t) bytes[i]; }
};

/* An added member or a resized array would break the byte-for-row layout, so it stops the build. */
static_assert (sizeof (SynthPatch) == 128);

/** Byte indices of a `SynthPatch`, named by their parameter ids. */
namespace SynthParam
{
    /* The values are storage positions with gaps between groups; renumbering one makes existing
       patches read a different byte. */
    enum : int
    {
        synthMode = 0,
        octave = 1,
        osc1Multiplier = 2,
        osc1Detune = 3,
        osc1Mix = 4,
        osc2Multiplier = 5,
        osc2Detune = 6,
        osc2Mix = 7,
        ringMod = 8,
        noiseMix = 9,
        osc1Vibrato = 10,
        osc2Vibrato = 11,
        /* Ramps are start, end, time triples that SynthVoice::setPatch() reaches by stride: ramp r
           begins at osc1Ramp1Start + 3 * r, so r = 2 gives 22. */
        osc1Ramp1Start = 16,
        osc1Ramp1End = 17,
        osc1Ramp1Time = 18,
        osc1Ramp2Start = 19,
        osc1Ramp2End = 20,
        osc1Ramp2Time = 21,
        osc1Ramp3Start = 22,
        osc1Ramp3End = 23,
        osc1Ramp3Time = 24,
        osc2Ramp1Start = 25,
        osc2Ramp1End = 26,
        osc2Ramp1Time = 27,
        osc2Ramp2Start = 28,
        osc2Ramp2End = 29,
        osc2Ramp2Time = 30,
        osc2Ramp3Start = 31,
        osc2Ramp3End = 32,
        osc2Ramp3Time = 33,
        /* setPatch() passes only the address of each envelope's attack byte to setFromBytes(), so
           the three envelope groups must keep the same order. */
        ampEnvAttack = 34,
        ampEnvPeakVelocity = 35,
        ampEnvDecay = 36,
        ampEnvSustain = 37,
        ampEnvSustainVelocity = 38,
        ampEnvRelease = 39,
        ampEnvReleaseVelocity = 40,
        filterEnvAttack = 41,
        filterEnvPeakVelocity = 42,
        filterEnvDecay = 43,
        filterEnvSustain = 44,
        filterEnvSustainVelocity = 45,
        filterEnvRelease = 46,
        filterEnvReleaseVelocity = 47,
        vca2EnvAttack = 48,
        vca2EnvPeakVelocity = 49,
        vca2EnvDecay = 50,
        vca2EnvSustain = 51,
        vca2EnvSustainVelocity = 52,
        vca2EnvRelease = 53,
        vca2EnvReleaseVelocity = 54,
        /* Bits 0, 1 and 2 move oscillator 2, noise and ring modulation from vca1 to vca2. */
        envSelect = 55,
        wgMode = 68,
        wgPitch = 69,
        wgRegeneration = 70,
        wgDampOnHold = 71,
        wgDampOnRelease = 72,
        wgMixBack = 73,
        wgMixForward = 74,
        wgLFOMod = 75,
        filterMode = 76,
        filterCutoff = 77,
        filterCutoffKey = 78,
        filterCutoffEnv = 79,
        filterResonance = 80,
        filterResonanceEnv = 81,
        lfoRate = 86,
        lfoMode = 87,
        outputLevel = 93,
        reverbLevel = 94,
        delayLevel = 95,
        effectSelect = 96,
        effectDepth = 97,
        effectParam1 = 98,
        effectParam2 = 99,
        /* Twelve destination and weight pairs, three per source, walked with a stride of 2: slot 7
           reads byte 104 + 14 = 118 and belongs to source index 7 / 3 = 2. Weights are signed, and
           destinations of 15 or more are ignored. */
        modSource1_1Destination = 104,
        modSource1_1Weight = 105,
        modSource1_2Destination = 106,
        modSource1_2Weight = 107,
        modSource1_3Destination = 108,
        modSource1_3Weight = 109,
        modSource2_1Destination = 110,
        modSource2_1Weight = 111,
        modSource2_2Destination = 112,
        modSource2_2Weight = 113,
        modSource2_3Destination = 114,
        modSource2_3Weight = 115,
        modSource3_1Destination = 116,
        modSource3_1Weight = 117,
        modSource3_2Destination = 118,
        modSource3_2Weight = 119,
        modSource3_3Destination = 120,
        modSource3_3Weight = 121,
        modSource4_1Destination = 122,
        modSource4_1Weight = 123,
        modSource4_2Destination = 124,
        modSource4_2Weight = 125,
        modSource4_3Destination = 126,
        modSource4_3Weight = 127,
    };
}
