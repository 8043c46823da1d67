/*
 * Plays one drum hit by scaling and offsetting the sample player's output in blocks of 32.
 * noteOn() turns patch bytes and velocity into start values, and process() then moves decay, bend,
 * snap and flams on once per block. init() comes first, and sampleSet must be set before noteOn().
 */
#include "audio/engine/SampleDrumVoice.h"

#include "audio/engine/DrumDecay.h"
#include "audio/engine/EngineMath.h"

namespace
{
using namespace SampleDrumParam;
}

void SampleDrumVoice::init (int16_t* output, int16_t (*rampRows)[32], SampleRequestQueue* queue) noexcept
{
    out = output;
    ramps.rows = rampRows;
    player.queue = queue;
    clear();
}

void SampleDrumVoice::clear() noexcept
{
    amplitude = 0;
    snapLevel = 0;
    snapCounter = flamCount = flamTimer = 0;
    pitchFactor = startPitchFactor = 1.0f;
    player.reset();
}

int32_t SampleDrumVoice::noteOn (const SampleDrumVoicePatch* newPatch, int sampleNote, int v, float frequency) noexcept
{
    patch = newPatch;
    const SampleDrumVoicePatch& p = *patch;
    const int32_t inv = 255 - p[ampVelocity];
    // At v = 127 the second factor is 0, so A is 0x7F800000 whatever the patch. With ampVelocity
    // 255, v = 64 gives about 38% of that.
    const int32_t A = (int32_t) ((uint32_t) ((inv * inv) ^ 0xFFFF) * (uint32_t) (v * (v + 129) - 32512) + 0x7F800000u);
    amplitude = A;
    startAmplitude = (uint16_t) ((uint32_t) A >> 16);
    decayRate = (int16_t) (p[decayHold] == 255 ? 0 : DrumDecay::F (p[decayHold]));

    ramps.setRamp (0, p[gainRampStart], p[gainRampEnd], p[gainRampTime]);
    ramps.setRamp (1, p[clipRampStart], p[clipRampEnd], p[clipRampTime]);
    ramps.setRamp (2, p[fwRampStart], p[fwRampEnd], p[fwRampTime]);
    ramps.start();

    snapLevel = (int16_t) (p[SampleDrumParam::snapLevel] * (128 - (((127 - v) * p[snapVelocity]) >> 8)));
    const int counter = 5 - p[snapColor];
    snapCounter = (uint8_t) (counter > 0 ? counter : 1);

    const float b = (float) p.s (bendDepth) * 0.006f * (1.0f - (float) (p[bendVelocity] * (128 - v)) / 32768.0f) + 1.0f;
    pitchFactor = startPitchFactor = b * b;
    bendRate = (float) (DrumDecay::F0 (p[bendTime]) + 96) / 32768.0f;

    player.startSample (sampleSet, (uint8_t) sampleNote, (uint8_t) v, frequency, 0);

    flamCount = p[SampleDrumParam::flamCount];
    // The gap is counted in blocks and is at least 1, since a timer starting at 0 would wrap to
    // 255 on its first decrement.
    flamRate = flamTimer = (uint8_t) (p[SampleDrumParam::flamRate] > 98 ? 1 : 100 - p[SampleDrumParam::flamRate]);
    return A;
}

void SampleDrumVoice::process() noexcept
{
    ramps.process (0, 0, 0);
    player.process (pitchFactor * multiplier, ramps.rows, out);
    // The loss follows the amplitude: a decayRate of 128 takes about 1/2048 of it per block.
    const int32_t dec = (decayRate * (amplitude >> 16)) >> 7;
    for (int k = 0; k < 32; ++k)
    {
        const int32_t ak = amplitude - (k + 1) * dec;
        const int64_t t = ((int64_t) snapLevel << 14) + (((int64_t) out[k] * ak) >> 16);
        out[k] = EngineMath::out15 (t);
    }
    pitchFactor = (1.0f - pitchFactor) * bendRate + pitchFactor;
    if (snapCounter > 0 && --snapCounter == 0)
        snapLevel = 0;
    const int32_t a = amplitude - 32 * dec;
    // Below 65536 the shifted amplitude is 0 and so is dec, so the tail is cut to zero here.
    amplitude = a < 65535 ? 0 : a;
    if (flamCount > 0 && --flamTimer == 0)
    {
        // A flam brings back level, bend and sample position, but not the snap or the ramps.
        amplitude = (int32_t) ((uint32_t) startAmplitude << 16);
        pitchFactor = startPitchFactor;
        player.restart();
        flamTimer = flamRate;
        --flamCount;
    }
}

int64_t SampleDrumVoice::framesLeft() const noexcept
{
    if (player.info == nullptr)
        return 0;
    return (int64_t) player.info->length - player.currentStartFrame - (player.position >> 15);
}
