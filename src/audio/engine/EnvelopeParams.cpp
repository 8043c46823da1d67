/*
 * Maps an envelope's seven patch bytes to step counts, which grow roughly with the square of the
 * byte, and to fractional factors.
 */
#include "audio/engine/EnvelopeParams.h"

void EnvelopeParams::setFromBytes (const uint8_t* b) noexcept
{
    const int a = b[0], d = b[2], r = b[5];
    attackSteps = (int16_t) ((a + 1) * a / 2);
    // Never zero, since process() divides by it: byte 0 gives 10 steps and byte 255 gives 32523,
    // which int16_t holds.
    decaySteps = (int16_t) ((d * d + 21) / 2);
    releaseSteps = (int16_t) ((r * r + 21) / 2);
    sustain = (float) b[3] * 0.003921f;
    peakVelocity = (float) b[1] * 0.003921f;
    sustainVelocity = (float) b[4] * 0.003921f;
    releaseVelocity = (float) (int8_t) b[6] * 0.0077f;
}
