#pragma once

#include "audio/engine/PatchBlock.h"

#include <cstdint>

/** The mixer's 52-byte block: three part mixes (level, pan, reverb and delay
    sends), the drum levels, the delay and reverb records and their return
    levels; byte i is row i of `mixer_parameters`. */
using MixerPatch = PatchBlock<52>;

static_assert (sizeof (MixerPatch) == 52);

/** Byte indices of a `MixerPatch`, named by their parameter ids. */
namespace MixerParam
{
enum : int
{
    partMixes0_level = 0,
    partMixes0_pan = 1,
    partMixes0_fxA = 2,
    partMixes0_fxB = 3,
    partMixes1_level = 8,
    partMixes1_pan = 9,
    partMixes1_fxA = 10,
    partMixes1_fxB = 11,
    partMixes2_level = 16,
    partMixes2_pan = 17,
    partMixes2_fxA = 18,
    partMixes2_fxB = 19,
    drumsLevel = 24,
    drumsReverbLevel = 25,
    delayPatch_time = 28,
    delayPatch_lowCut = 29,
    delayPatch_lowPass = 30,
    delayPatch_feedback = 31,
    delayPatch_tempoSync = 32,
    delayLevel = 36,
    reverbPatch_mode = 37,
    reverbPatch_time = 39,
    reverbPatch_damping = 40,
    reverbLevel = 45,
};
}
