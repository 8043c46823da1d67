/*
 * Turns a row of noise into 32 samples of shaker grains per block. noteOn() and shake() only set
 * the energy and the shake target; renderSource() decays and smooths them, takes the larger as the
 * block's level and ramps towards it, and process() then filters the result in place. A patch must
 * be set before notes, shakes or rendering; clear() also accepts a null one.
 */
#include "audio/engine/ShakerVoice.h"

#include "audio/engine/EngineMath.h"

#include <cstring>

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
using namespace ShakerParam;

#if LUMO2_ENGINE_AVX2
/** The grains eight samples at a time. Within 32 bits: the grain and
        noise terms are below 2^15, their sum times the level below 2^30; the
        saturating pack of the sum x level >> 14 is the clamp of the loop. */
__attribute__ ((target ("avx2"))) void grainsAvx2 (const int16_t* noise, int32_t grainLevel, int32_t g, int32_t level,
                                                   int32_t step, int16_t* out) noexcept
{
    const __m256i gl = _mm256_set1_epi32 (grainLevel), gv = _mm256_set1_epi32 (g), low = _mm256_set1_epi32 (31);
    // Lanes start at level + step, not level, because the scalar loop adds step before using it.
    __m256i levels =
        _mm256_add_epi32 (_mm256_set1_epi32 (level),
                          _mm256_mullo_epi32 (_mm256_set1_epi32 (step), _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8)));
    const __m256i next = _mm256_set1_epi32 (8 * step);
    for (int k = 0; k < 32; k += 16)
    {
        __m256i y[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m256i x =
                _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + k + 8 * h)));
            const __m256i grain =
                _mm256_srai_epi32 (_mm256_mullo_epi32 (_mm256_srav_epi32 (x, _mm256_and_si256 (x, low)), gl), 16);
            const __m256i sum = _mm256_add_epi32 (grain, _mm256_srai_epi32 (_mm256_mullo_epi32 (x, gv), 16));
            y[h] = _mm256_srai_epi32 (_mm256_mullo_epi32 (sum, levels), 14);
            levels = _mm256_add_epi32 (levels, next);
        }
        // The pack works within 128-bit halves, so the permute puts the samples back in time
        // order.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + k),
                             _mm256_permute4x64_epi64 (_mm256_packs_epi32 (y[0], y[1]), _MM_SHUFFLE (3, 1, 2, 0)));
    }
}
#endif
} // namespace

void ShakerVoice::clear() noexcept
{
    lowpass.resetState();
    highpass.resetState();
    energy = previousLevel = smoothedShake = shakeTarget = 0;
    // A nonzero shakerMode holds the gate open, so the controller sounds without a note.
    gate = patch != nullptr && (*patch)[shakerMode] != 0 ? 1 : 0;
}

void ShakerVoice::noteOn (int v) noexcept
{
    energy = EngineMath::saturate16 ((int32_t) energy + (*patch)[velocityResponse] * v);
    gate = 1;
}

void ShakerVoice::shake (int v) noexcept
{
    // Roughly cubic in v: 127 with a response of 100 gives 206451200, and >> 14 makes that 12600.
    const int64_t product = (int64_t) v * (v + v * v) * (*patch)[shakeResponse];
    shakeTarget = product >= (1 << 29) ? (int16_t) 32767 : (int16_t) (product >> 14);
    // A rise takes effect at once; a fall is left to the smoothing in renderSource().
    if (gate != 0 && smoothedShake < shakeTarget)
        smoothedShake = shakeTarget;
}

bool ShakerVoice::process() noexcept
{
    if (! renderSource())
        return false;
    lowpass.process (out, out);
    highpass.processHP (out, out);
    return true;
}

bool ShakerVoice::renderSource() noexcept
{
    const ShakerVoicePatch& p = *patch;
    if (energy > 0)
        energy = (int16_t) (energy - 1 + (((energy - 1) * decayFactor) >> 16));
    const int32_t target = gate != 0 ? shakeTarget : 0;
    // The shift rounds down, so a fall always reaches the target, while a rise stops once the gap
    // is below 32.
    smoothedShake = (int16_t) (smoothedShake + ((target - smoothedShake) >> 5));
    if (target < smoothedShake)
        smoothedShake = (int16_t) (smoothedShake - 1);

    const int32_t L = smoothedShake > energy ? smoothedShake : energy;
    const int32_t r = (noise[12] * noise[12]) >> 16;
    const int32_t dens = p[density];
    const int32_t grainLevel = (dens << 6) | 0x4000;
    // One noise value per block decides whether plain noise joins the grains, more often as L or
    // density grows. With density 0 and L 16384 the threshold is 16384 - 8192 = 8192. The two
    // gains then add up to 0x8000.
    const int32_t g = r > 0x4000 - (((dens + 256) * L) >> 9) ? 0x8000 - grainLevel : 0;

    // Both levels must be zero, so a block that fades down to zero is still rendered.
    if (previousLevel <= 0 && L <= 0)
    {
        std::memset (out, 0, 32 * sizeof (int16_t));
        lowpass.resetState();
        highpass.resetState();
        previousLevel = (int16_t) L;
        return false;
    }
    // The shift drops the remainder: from 0 to 100 the step is 3 and the ramp ends at 96, but the
    // next block starts from 100.
    const int32_t step = (L - previousLevel) >> 5;
    int32_t level = previousLevel;
    previousLevel = (int16_t) L;
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
    {
        grainsAvx2 (noise, grainLevel, g, level, step, out);
        return true;
    }
#endif
    for (int k = 0; k < 32; ++k)
    {
        level += step;
        const int32_t x = noise[k];
        int64_t y = (((int64_t) (x >> (x & 31)) * grainLevel) >> 16) + (((int64_t) x * g) >> 16);
        y *= level;
        out[k] = y >= (1 << 29) ? (int16_t) 32767 : (int16_t) ((y >> 14) < -32768 ? -32768 : (y >> 14));
    }
    return true;
}
