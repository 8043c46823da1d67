/*
 * Renders a cymbal in blocks of 32 samples: interpolated table reads pass a low-pass with a
 * falling coefficient, then two high-pass stages, and are scaled by a decaying amplitude. noteOn()
 * sets the start values and process() carries them from block to block, so the patch, noise, start
 * phase and flam rate must be in place before noteOn(), and the output pointer and table increment
 * before process(). The AVX2 helpers stand in for the scalar ones around the sample-by-sample
 * filters. After each block, counters may jump the table phase back or restart the amplitude for a
 * flam.
 */
#include "audio/engine/CymbalVoice.h"

#include "audio/engine/CymbalTable.h"
#include "audio/engine/DrumDecay.h"
#include "audio/engine/EngineMath.h"

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
using namespace CymbalParam;
}

void CymbalVoice::noteOn (int v) noexcept
{
    const CymbalVoicePatch& p = *patch;
    tablePhase = startPhase;
    phaseResetCounter = 7;
    const int32_t A = DrumDecay::startAmplitude (v, p[ampVelocity]);
    amplitude = A;
    // Both terms of the start amplitude are multiples of 65536, so the upper half alone lets a
    // flam restore it exactly. Velocity 64 with ampVelocity 128 gives 24576 here.
    startAmplitude = (uint16_t) ((uint32_t) A >> 16);
    decayRate = (int16_t) DrumDecay::F (p[decayHold]);
    // 2 * v - 256 is still -2 at velocity 127, so a positive filterVelocity only lowers the
    // cutoff, and more so for soft notes. Cutoff 200, filterVelocity 255 and velocity 64 give
    // 51200 - 25500 = 25700.
    const int32_t x = p[filterCutoff] * 256 + ((p[filterVelocity] * ((2 * v - 256) * p[filterCutoff])) >> 8);
    // The added base keeps a dark patch open at the start. Cutoff 255 without a velocity term
    // gives 2112356352, just below the 32-bit limit, so a larger factor or base would overflow.
    filterCoefficient = (int32_t) ((int64_t) x * 30720 + 0x6600000);
    const int32_t fd = 255 - p[filterDecay];
    // The fall per sample grows with the starting coefficient and roughly with the square of fd.
    // Decay 155 gives fd = 100, and a coefficient with upper half 16384 then falls by 10400 per
    // sample; decay 255 gives no fall at all.
    filterDecrement = (int32_t) ((((int64_t) (fd >> 2) + 1) * fd * (filterCoefficient >> 16)) >> 12);
    filterState = highpass1 = highpass2 = 0;
    // The qualified name is needed because the member flamCount hides the parameter index of the
    // same name.
    flamCount = p[CymbalParam::flamCount];
    flamTimer = (uint8_t) ((noise[0] & 1) + flamRate);
}

namespace
{
/** The interpolated table value at each of the block's 32 phases, times
        128 (the low-pass's input, within 2^30). */
[[gnu::always_inline]] inline void tableValues (int32_t phase, int32_t increment, int32_t* x) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        int i = (int) ((uint32_t) phase >> 16);
        // Holds the index at the last pair of entries, so that i + 1 stays inside the table. A
        // phase beyond the end keeps interpolating within that pair.
        i = i < cymbalTableSize - 1 ? i : cymbalTableSize - 2;
        x[k] = ((cymbal_tab[i] * 65536) + (phase & 65535) * (cymbal_tab[i + 1] - cymbal_tab[i])) * 128;
        phase = (int32_t) ((uint32_t) phase + (uint32_t) increment);
    }
}

/** The low-pass's falling coefficient (>> 16) for each sample of the block. */
[[gnu::always_inline]] inline void lowPassCoefficients (int32_t coefficient, int32_t decrement,
                                                        int32_t* coefficients) noexcept
{
    uint32_t c = (uint32_t) coefficient;
    for (int k = 0; k < 32; ++k)
    {
        coefficients[k] = (int32_t) c >> 16;
        c -= (uint32_t) decrement;
    }
}

/** The output words, the high-passed value times the falling amplitude, saturated. */
[[gnu::always_inline]] inline void scaledOutput (const int32_t* highPassed, int32_t amplitude, int32_t dec,
                                                 int16_t* out) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        // The amplitude is lowered before the first sample is scaled, whereas the filter
        // coefficient is used once before its first step.
        const int32_t a2 = amplitude - (k + 1) * dec;
        const int64_t y = (int64_t) highPassed[k] * (a2 >> 16);
        out[k] = y >= (1 << 30) ? (int16_t) 32767 : (int16_t) ((y >> 15) < -32768 ? -32768 : (y >> 15));
    }
}

#if LUMO2_ENGINE_AVX2
    #define LUMO2_AVX2 __attribute__ ((target ("avx2")))

/** tableValues with one gathered 32-bit read per phase (its low two
        bytes are the entry and the next), and lowPassCoefficients. */
LUMO2_AVX2 void blockInputsAvx2 (int32_t phase, int32_t increment, int32_t coefficient, int32_t decrement, int32_t* x,
                                 int32_t* coefficients) noexcept
{
    __m256i c = _mm256_sub_epi32 (
        _mm256_set1_epi32 (coefficient),
        _mm256_mullo_epi32 (_mm256_set1_epi32 (decrement), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i nextCoefficient = _mm256_set1_epi32 ((int32_t) ((uint32_t) decrement * 8u));
    __m256i p =
        _mm256_add_epi32 (_mm256_set1_epi32 (phase), _mm256_mullo_epi32 (_mm256_set1_epi32 (increment),
                                                                         _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i next = _mm256_set1_epi32 ((int32_t) ((uint32_t) increment * 8u));
    const __m256i last = _mm256_set1_epi32 (cymbalTableSize - 2);
    const auto* table = reinterpret_cast<const int*> (cymbal_tab);
    for (int k = 0; k < 32; k += 8)
    {
        // The unsigned minimum matches the scalar clamp. From the highest index, 1374, the
        // four-byte gather ends at byte 1377, the last of the two padding bytes.
        const __m256i i = _mm256_min_epu32 (_mm256_srli_epi32 (p, 16), last);
        const __m256i pair = _mm256_i32gather_epi32 (table, i, 1);
        // Shifting left and then arithmetically right sign-extends one byte of the gathered word:
        // the lowest is the entry, the second its successor.
        const __m256i t0 = _mm256_srai_epi32 (_mm256_slli_epi32 (pair, 24), 24);
        const __m256i t1 = _mm256_srai_epi32 (_mm256_slli_epi32 (pair, 16), 24);
        const __m256i frac = _mm256_and_si256 (p, _mm256_set1_epi32 (65535));
        const __m256i value =
            _mm256_add_epi32 (_mm256_slli_epi32 (t0, 16), _mm256_mullo_epi32 (frac, _mm256_sub_epi32 (t1, t0)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (x + k), _mm256_slli_epi32 (value, 7));
        p = _mm256_add_epi32 (p, next);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (coefficients + k), _mm256_srai_epi32 (c, 16));
        c = _mm256_sub_epi32 (c, nextCoefficient);
    }
}

/** scaledOutput eight words at a time: bits 15 to 46 of each 64-bit
        product are the whole shifted value, which the pack saturates. */
LUMO2_AVX2 void scaledOutputAvx2 (const int32_t* highPassed, int32_t amplitude, int32_t dec, int16_t* out) noexcept
{
    // The lanes start at 1 rather than 0 to match the scalar loop's k + 1.
    __m256i a =
        _mm256_sub_epi32 (_mm256_set1_epi32 (amplitude),
                          _mm256_mullo_epi32 (_mm256_set1_epi32 (dec), _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8)));
    const __m256i next = _mm256_set1_epi32 (8 * dec);
    for (int k = 0; k < 32; k += 16)
    {
        __m256i y[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m256i x = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (highPassed + k + 8 * h));
            const __m256i g = _mm256_srai_epi32 (a, 16);
            const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (x, g), 15);
            // The 32-bit multiply reads only even lanes, so the odd ones are moved down,
            // multiplied and moved back up for the blend. A logical shift is enough because the
            // bits above 46 are dropped.
            const __m256i odd = _mm256_slli_epi64 (
                _mm256_srli_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (x, 32), _mm256_srli_epi64 (g, 32)), 15), 32);
            y[h] = _mm256_blend_epi32 (even, odd, 0xAA);
            a = _mm256_sub_epi32 (a, next);
        }
        // The pack works within 128-bit halves and leaves the quarters in the order y0, y1, y0,
        // y1; the permute restores sample order.
        const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (y[0], y[1]), _MM_SHUFFLE (3, 1, 2, 0));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + k), packed);
    }
}

    #undef LUMO2_AVX2
#endif
} // namespace

void CymbalVoice::process() noexcept
{
    const CymbalVoicePatch& p = *patch;
#if LUMO2_ENGINE_AVX2
    const bool avx2 = EngineMath::cpuHasAvx2();
#endif
    // The table reads and the output scaling take whole blocks; the two
    // filters between them run sample by sample.
    int32_t x[32], coefficient[32];
#if LUMO2_ENGINE_AVX2
    if (avx2)
        blockInputsAvx2 (tablePhase, tableIncrement, filterCoefficient, filterDecrement, x, coefficient);
    else
#endif
    {
        tableValues (tablePhase, tableIncrement, x);
        lowPassCoefficients (filterCoefficient, filterDecrement, coefficient);
    }
    tablePhase = (int32_t) ((uint32_t) tablePhase + 32u * (uint32_t) tableIncrement);
    // The low-pass and the two high-pass stages in one pass: the chains are
    // independent from sample to sample and overlap.
    filterCoefficient = (int32_t) ((uint32_t) filterCoefficient - 32u * (uint32_t) filterDecrement);
    // The first high-pass state moves towards its input by at most the
    // distance between them, so it stays within the inputs' 32-bit range (it
    // starts at 0) and can be kept in 64 bits without its truncation.
    int32_t highPassed[32];
    int64_t h1 = highpass1;
#pragma GCC unroll 32
    for (int k = 0; k < 32; ++k)
    {
        // The difference is taken in 64 bits because it can exceed 32. A coefficient of 32232
        // moves the state by about 0.49 of the distance per sample.
        filterState += (int32_t) ((((int64_t) x[k] - filterState) >> 16) * coefficient[k]);
        const int64_t lowPassed = (int64_t) (int16_t) (filterState >> 15) * 65536;
        const int64_t r = lowPassed - h1;
        h1 += r >> 4;
        // Each high-pass stage outputs its input minus the state from before this sample's update,
        // and the state follows by 1/16 of that difference.
        const int64_t r2 = r - highpass2;
        highpass2 += (int32_t) (r2 >> 4);
        highPassed[k] = (int32_t) (r2 >> 16);
    }
    highpass1 = (int32_t) h1;
    // The sweep slows by about 1/1024 per block. A step that would reach zero or below is not
    // stored, since a negative decrement would make the cutoff rise again.
    const int32_t nextDecrement = filterDecrement - (filterDecrement >> 10) - 1;
    if (nextDecrement > 0)
        filterDecrement = nextDecrement;

    // The step is fixed within a block but proportional to the amplitude, so the decay is
    // exponential from block to block. At the slowest rate, 96, an upper half of 32640 gives 24480
    // per sample, or 24/65536 of the amplitude per block; the fastest rate takes about 1/16, so
    // the amplitude cannot turn negative within a block.
    const int32_t dec = ((amplitude >> 16) * decayRate) >> 7;
#if LUMO2_ENGINE_AVX2
    if (avx2)
        scaledOutputAvx2 (highPassed, amplitude, dec, out);
    else
#endif
        scaledOutput (highPassed, amplitude, dec, out);
    const int32_t a2 = amplitude - 32 * dec;
    // Below 65535 the gain, amplitude >> 16, is already 0; clearing the rest lets sounding() turn
    // false once no flams remain.
    amplitude = a2 < 65535 ? 0 : a2;
    // The coefficient stops at 56 in its upper half, and clearing the decrement ends the sweep
    // there until the next note.
    if (filterCoefficient < 0x380000)
    {
        filterCoefficient = 0x380000;
        filterDecrement = 0;
    }

    if (--phaseResetCounter == 0)
    {
        // The sum is shifted into the 16.16 phase, so color 4 with pitch 0 restarts one table
        // entry after startPhase.
        tablePhase = (((p[color] * 256 + p[pitch]) << 6)) + startPhase;
        // Lower increments and higher cutoffs lengthen the gap between resets: increment 0x10000
        // with cutoff 128 gives 2 + 7 = 9 blocks.
        phaseResetCounter = (uint8_t) ((((0x20000 - tableIncrement) * p[filterCutoff]) >> 22) + 7);
    }

    // This comes after the decay so that a stroke can revive an amplitude just cut to zero. Only
    // the amplitude restarts; the filter sweep carries on, so later strokes begin with a lower
    // cutoff. The noise varies the next gap by 0 to 7 blocks.
    if (flamCount > 0 && --flamTimer == 0)
    {
        amplitude = (int32_t) ((uint32_t) startAmplitude << 16);
        flamTimer = (uint8_t) ((noise[0] & 7) + flamRate);
        --flamCount;
    }
}
