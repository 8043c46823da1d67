#include "audio/engine/SendDecimator.h"

#include "audio/engine/EngineMath.h"

void SendDecimator::process (const StereoBlock32& send, int16_t (&reverbIn)[16], int16_t (&delayIn)[16]) noexcept
{
    // Both lanes in one loop: their chains are independent and overlap.
    int64_t s[2] = { smoothing[0], smoothing[1] };
    int32_t p1[2] = { previous1[0], previous1[1] }, p2[2] = { previous2[0], previous2[1] };
    int16_t* const out[2] = { reverbIn, delayIn };
    for (int k = 0; k < 16; ++k)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            const int64_t v = s[lane] + (((int64_t) send[2 * k][lane] - s[lane]) >> 2);
            s[lane] = v + (((int64_t) send[2 * k + 1][lane] - v) >> 2);
            const int64_t sum = EngineMath::clampValue<int64_t> (s[lane] + v, INT32_MIN, INT32_MAX);
            const int64_t y = (sum >> 1) - p1[lane] - p2[lane];
            out[lane][k] = y >= (1 << 27) ? (int16_t) 32767 : (int16_t) ((y >> 12) < -32768 ? -32768 : (y >> 12));
            p2[lane] = p1[lane];
            p1[lane] = (int32_t) (y >> 3);
        }
    }
    for (int lane = 0; lane < 2; ++lane)
    {
        smoothing[lane] = (int32_t) s[lane] + 1;
        previous1[lane] = p1[lane];
        previous2[lane] = p2[lane];
    }
}
