#pragma once

#include "audio/engine/EngineMath.h"
#include "audio/engine/MixPrimitives.h"

#include <cstdint>

/** The master limiter of the stereo mix, and the envelope and gain law that
    the mono master shares. */
namespace MasterLimiter
{
/** The limiter's gain for one frame's magnitude m: its envelope rises fast
        and falls slowly, and the gain falls as the envelope passes the
        threshold. The envelope is kept in a local, not the engine, so that the
        mix's stores in between are not read back into it. */
[[gnu::always_inline]] inline void followEnvelope (int32_t m, int32_t& envelope) noexcept
{
    const int32_t diff = m - envelope;
    const int32_t t = envelope + (diff >> 10);
    // Both ways worked out, for a conditional move rather than a branch,
    // which the frames' magnitudes would make hard to predict.
    const int32_t rise = t + (diff >> 6);
    envelope = m > t ? rise : t;
}

[[gnu::always_inline]] inline int32_t limiterGain (int32_t m, int32_t& envelope, int64_t threshold) noexcept
{
    followEnvelope (m, envelope);
    const int64_t over = EngineMath::clampValue<int64_t> ((int64_t) envelope - threshold, 0, (1LL << 30) - 1);
    return (int32_t) (((1LL << 31) - threshold - over) >> 16);
}

/** limitStereo() as plain scalar code, one frame at a time. */
void limitStereoReference (StereoBlock32& mix, int16_t threshold, int32_t& envelope) noexcept;

/** Both sides of each frame clamped to 27 bits and times 32, times the
        gain of the frame's summed magnitude, clamped to 29 bits and times 4;
        threshold in steps of 2^15. */
void limitStereo (StereoBlock32& mix, int16_t threshold, int32_t& envelope) noexcept;
} // namespace MasterLimiter
