#include "audio/engine/SendDecimator.h"

#include "audio/engine/EngineMath.h"

void SendDecimator::process (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept
{
    for (int lane = 0; lane < 2; ++lane)
    {
        int16_t* out = lane == 0 ? reverbIn : delayIn;
        int64_t s = smoothing[lane];
        for (int k = 0; k < 16; ++k)
        {
            const int64_t v = s + (((int64_t) send[2 * k][lane] - s) >> 2);
            s = v + (((int64_t) send[2 * k + 1][lane] - v) >> 2);
            const int64_t sum = EngineMath::clampValue<int64_t> (s + v, INT32_MIN, INT32_MAX);
            const int64_t y = (sum >> 1) - previous1[lane] - previous2[lane];
            out[k] = y >= (1 << 27) ? (int16_t) 32767 : (int16_t) ((y >> 12) < -32768 ? -32768 : (y >> 12));
            previous2[lane] = previous1[lane];
            previous1[lane] = (int32_t) (y >> 3);
        }
        smoothing[lane] = (int32_t) s + 1;
    }
}
