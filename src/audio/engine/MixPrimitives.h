#pragma once

#include <cstdint>

/** A stereo block of 32 frames of 32-bit words, interleaved left, right. */
using StereoBlock32 = int32_t[32][2];

/** Adds a mono 16-bit block into a stereo 32-bit block with a gain per side,
    in plain 32-bit arithmetic (no saturation at this stage). */
void mixMono16Channel (StereoBlock32& mix, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept;

/** mixMono16Channel as a plain loop, for targets without SSE2 and as the
    reference of the vector copy. */
void mixMono16ChannelReference (StereoBlock32& mix, const int16_t* s, int16_t leftGain, int16_t rightGain) noexcept;

/** mix = (mix x scale) >> 16 on both sides, then the mono block added as
    mixMono16Channel adds it. */
void scaleAndMixMono16Channel (StereoBlock32& mix, int16_t scale, const int16_t* s, int16_t leftGain,
                               int16_t rightGain) noexcept;

/** mixMono16Channel into two buses in one pass: main with (mainLeft,
    mainRight), send with (sendLeft, sendRight). The buses are two different blocks. */
void mixMono16Buses (StereoBlock32& main, int16_t mainLeft, int16_t mainRight, StereoBlock32& send, int16_t sendLeft,
                     int16_t sendRight, const int16_t* s) noexcept;

/** scaleAndMixMono16Channel on two buses in one pass, each with its own scale. */
void scaleAndMixMono16Buses (StereoBlock32& main, int16_t mainScale, int16_t mainLeft, int16_t mainRight,
                             StereoBlock32& send, int16_t sendScale, int16_t sendLeft, int16_t sendRight,
                             const int16_t* s) noexcept;
