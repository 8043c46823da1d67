#include "audio/sampling/RealFft.h"

#include "audio/engine/EngineMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

#if defined(__SSE2__)
 #include <immintrin.h>
#endif

namespace
{
    /** h butterflies between a and b = a + h, with their twiddles. */
    [[gnu::always_inline]] inline void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br,
                                                    float* __restrict bi, const float* __restrict wr,
                                                    const float* __restrict wi, int h) noexcept
    {
        for (int j = 0; j < h; ++j)
        {
            const float vr = br[j] * wr[j] - bi[j] * wi[j];
            const float vi = br[j] * wi[j] + bi[j] * wr[j];
            const float ur = ar[j], ui = ai[j];
            ar[j] = ur + vr;
            ai[j] = ui + vi;
            br[j] = ur - vr;
            bi[j] = ui - vi;
        }
    }

    /** Two stages in one pass over h groups of four: the butterflies of
        span h on (a, b) and (c, d), then those of span 2h on (a, c) and
        (b, d), each with the operations of one butterfly above, so that
        the values stay in registers between the stages. */
    [[gnu::always_inline]] inline void twoStages (float* __restrict ar, float* __restrict ai, float* __restrict br,
                                                  float* __restrict bi, float* __restrict cr, float* __restrict ci,
                                                  float* __restrict dr, float* __restrict di, const float* __restrict wr,
                                                  const float* __restrict wi, const float* __restrict vr,
                                                  const float* __restrict vi, int h) noexcept
    {
        for (int j = 0; j < h; ++j)
        {
            const float br1 = br[j] * wr[j] - bi[j] * wi[j];
            const float bi1 = br[j] * wi[j] + bi[j] * wr[j];
            const float ar2 = ar[j] + br1, ai2 = ai[j] + bi1;
            const float br2 = ar[j] - br1, bi2 = ai[j] - bi1;
            const float dr1 = dr[j] * wr[j] - di[j] * wi[j];
            const float di1 = dr[j] * wi[j] + di[j] * wr[j];
            const float cr2 = cr[j] + dr1, ci2 = ci[j] + di1;
            const float dr2 = cr[j] - dr1, di2 = ci[j] - di1;

            const float cr3 = cr2 * vr[j] - ci2 * vi[j];
            const float ci3 = cr2 * vi[j] + ci2 * vr[j];
            ar[j] = ar2 + cr3;
            ai[j] = ai2 + ci3;
            cr[j] = ar2 - cr3;
            ci[j] = ai2 - ci3;
            const float dr3 = dr2 * vr[j + h] - di2 * vi[j + h];
            const float di3 = dr2 * vi[j + h] + di2 * vr[j + h];
            br[j] = br2 + dr3;
            bi[j] = bi2 + di3;
            dr[j] = br2 - dr3;
            di[j] = bi2 - di3;
        }
    }

    /** The stages from span 4 up to the last one, two at a time. */
    [[gnu::always_inline]] inline void laterStages (float* xr, float* xi, const float* twiddleRe, const float* twiddleIm,
                                                    int half) noexcept
    {
        int h = 4;
        for (; 2 * h < half; h *= 4)
            for (int s = 0; s < half; s += 4 * h)
                twoStages (xr + s, xi + s, xr + s + h, xi + s + h, xr + s + 2 * h, xi + s + 2 * h, xr + s + 3 * h,
                           xi + s + 3 * h, twiddleRe + h - 1, twiddleIm + h - 1, twiddleRe + 2 * h - 1,
                           twiddleIm + 2 * h - 1, h);
        for (; h < half; h *= 2)
            for (int s = 0; s < half; s += 2 * h)
                butterflies (xr + s, xi + s, xr + s + h, xi + s + h, twiddleRe + h - 1, twiddleIm + h - 1, h);
    }

    void laterStagesBaseline (float* xr, float* xi, const float* twiddleRe, const float* twiddleIm, int half) noexcept
    {
        laterStages (xr, xi, twiddleRe, twiddleIm, half);
    }

#if LUMO2_ENGINE_AVX2
    // The same operations in the same order, eight lanes wide (no fused
    // multiply-add, so every value rounds as in the baseline copy).
    __attribute__ ((target ("avx2"))) void laterStagesAvx2 (float* xr, float* xi, const float* twiddleRe,
                                                            const float* twiddleIm, int half) noexcept
    {
        laterStages (xr, xi, twiddleRe, twiddleIm, half);
    }
#endif

    constexpr int reversed4[16] = { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 };

    /** Bit reversal and the first two stages in one pass: those stages need
        no multiplications (their twiddles are 1 and -i). With n = m rows + t
        (m the top four bits of n), complex sample n goes to rev (t) 16 +
        rev4 (m): eight neighbouring t at a time, the sixteen rows' samples
        are read whole into a small tile, so that each cache line of the
        input is read once, and written out as eight blocks of 16 in order.
        A window, when given, scales each sample as it is read. */
    template <bool windowed>
    void gatherFirstStages (const float* x, const float* window, const int* reversedRows, float* xr, float* xi,
                            int half) noexcept
    {
        const int rows = half / 16;
        float tileRe[16][8], tileIm[16][8];
        for (int t0 = 0; t0 < rows; t0 += 8)
        {
            for (int m = 0; m < 16; ++m)
            {
                const int k = 2 * (m * rows + t0);
                for (int j = 0; j < 8; ++j)
                {
                    if constexpr (windowed)
                    {
                        tileRe[m][j] = x[k + 2 * j] * window[k + 2 * j];
                        tileIm[m][j] = x[k + 2 * j + 1] * window[k + 2 * j + 1];
                    }
                    else
                    {
                        tileRe[m][j] = x[k + 2 * j];
                        tileIm[m][j] = x[k + 2 * j + 1];
                    }
                }
            }
            for (int j = 0; j < 8; ++j)
            {
                float* outRe = xr + 16 * reversedRows[t0 + j];
                float* outIm = xi + 16 * reversedRows[t0 + j];
                for (int s = 0; s < 16; s += 4)
                {
                    const float a0 = tileRe[reversed4[s]][j], b0 = tileIm[reversed4[s]][j];
                    const float a1 = tileRe[reversed4[s + 1]][j], b1 = tileIm[reversed4[s + 1]][j];
                    const float a2 = tileRe[reversed4[s + 2]][j], b2 = tileIm[reversed4[s + 2]][j];
                    const float a3 = tileRe[reversed4[s + 3]][j], b3 = tileIm[reversed4[s + 3]][j];
                    const float r0 = a0 + a1, i0 = b0 + b1;
                    const float r1 = a0 - a1, i1 = b0 - b1;
                    const float r2 = a2 + a3, i2 = b2 + b3;
                    const float r3 = a2 - a3, i3 = b2 - b3;
                    outRe[s] = r0 + r2;
                    outIm[s] = i0 + i2;
                    outRe[s + 2] = r0 - r2;
                    outIm[s + 2] = i0 - i2;
                    outRe[s + 1] = r1 + i3;   // r1 + (-i)(r3 + i i3)
                    outIm[s + 1] = i1 - r3;
                    outRe[s + 3] = r1 - i3;
                    outIm[s + 3] = i1 + r3;
                }
            }
        }
    }
}

RealFft::RealFft (int order)
    : size (1 << order), half (1 << (order - 1)), reversed ((size_t) half / 16), re ((size_t) half), im ((size_t) half),
      twiddleRe ((size_t) half), twiddleIm ((size_t) half), splitRe ((size_t) half), splitIm ((size_t) half)
{
    jassert (order >= 8);
    const int bits = order - 5;
    for (int n = 0; n < half / 16; ++n)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((n >> b) & 1) << (bits - 1 - b);
        reversed[(size_t) n] = r;
    }
    // Each stage's twiddles side by side (stage of span h at h - 1), so that
    // its butterflies read them in order.
    for (int h = 1; h < half; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double phase = -M_PI * j / h;
            twiddleRe[(size_t) (h - 1 + j)] = (float) std::cos (phase);
            twiddleIm[(size_t) (h - 1 + j)] = (float) std::sin (phase);
        }
    for (int k = 0; k < half; ++k)
    {
        const double phase = -2.0 * M_PI * k / size;
        splitRe[(size_t) k] = (float) std::cos (phase);
        splitIm[(size_t) k] = (float) std::sin (phase);
    }
}

void RealFft::magnitudes (const float* x, float* out, int numBins)
{
    magnitudes (x, nullptr, out, numBins);
}

void RealFft::magnitudes (const float* x, const float* window, float* out, int numBins)
{
    float* xr = re.data();
    float* xi = im.data();
    if (window != nullptr)
        gatherFirstStages<true> (x, window, reversed.data(), xr, xi, half);
    else
        gatherFirstStages<false> (x, nullptr, reversed.data(), xr, xi, half);

#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        laterStagesAvx2 (xr, xi, twiddleRe.data(), twiddleIm.data(), half);
    else
#endif
        laterStagesBaseline (xr, xi, twiddleRe.data(), twiddleIm.data(), half);

    // X[k] = E + W^k O with E, O the transforms of the even and odd samples,
    // recovered from Z[k] and the conjugate of Z[half - k].
    const int bins = numBins < half ? numBins : half;
    int k = 0;
    const auto bin = [&] (int b) noexcept {
        const int m = b == 0 ? 0 : half - b;
        const float ar = xr[b], ai = xi[b], br = xr[m], bi = -xi[m];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const float wr = splitRe[(size_t) b], wi = splitIm[(size_t) b];
        const float real = er + wr * orr - wi * oi;
        const float imag = ei + wr * oi + wi * orr;
        out[b] = std::sqrt (real * real + imag * imag);
    };
    if (bins > 0)
        bin (k++);
#if defined(__SSE2__)
    // Four bins at a time, each with the operations of one bin above (the
    // square root of a vector rounds as that of a single value).
    const __m128 halfOf = _mm_set1_ps (0.5f), minusHalf = _mm_set1_ps (-0.5f), sign = _mm_set1_ps (-0.0f);
    for (; k + 3 < bins && half - k - 3 >= 0; k += 4)
    {
        const __m128 ar = _mm_loadu_ps (xr + k), ai = _mm_loadu_ps (xi + k);
        const __m128 br = _mm_shuffle_ps (_mm_loadu_ps (xr + half - k - 3), _mm_loadu_ps (xr + half - k - 3), _MM_SHUFFLE (0, 1, 2, 3));
        const __m128 mi = _mm_shuffle_ps (_mm_loadu_ps (xi + half - k - 3), _mm_loadu_ps (xi + half - k - 3), _MM_SHUFFLE (0, 1, 2, 3));
        const __m128 bi = _mm_xor_ps (mi, sign);
        const __m128 er = _mm_mul_ps (halfOf, _mm_add_ps (ar, br)), ei = _mm_mul_ps (halfOf, _mm_add_ps (ai, bi));
        const __m128 orr = _mm_mul_ps (halfOf, _mm_sub_ps (ai, bi)), oi = _mm_mul_ps (minusHalf, _mm_sub_ps (ar, br));
        const __m128 wr = _mm_loadu_ps (splitRe.data() + k), wi = _mm_loadu_ps (splitIm.data() + k);
        const __m128 real = _mm_sub_ps (_mm_add_ps (er, _mm_mul_ps (wr, orr)), _mm_mul_ps (wi, oi));
        const __m128 imag = _mm_add_ps (_mm_add_ps (ei, _mm_mul_ps (wr, oi)), _mm_mul_ps (wi, orr));
        _mm_storeu_ps (out + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (real, real), _mm_mul_ps (imag, imag))));
    }
#endif
    for (; k < bins; ++k)
        bin (k);
}
