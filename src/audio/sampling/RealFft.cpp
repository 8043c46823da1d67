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
                outRe[s + 1] = r1 + i3; // r1 + (-i)(r3 + i i3)
                outIm[s + 1] = i1 - r3;
                outRe[s + 3] = r1 - i3;
                outIm[s + 3] = i1 + r3;
            }
        }
    }
}

#if defined(__SSE2__)
/** The same, four at a time: the sixteen rows are taken in the order in
        which the butterflies meet them, so that after a 4 x 4 transpose
        each vector holds one input of the four butterfly groups of a block,
        and a second transpose turns the groups' outputs into the block's. */
template <bool windowed>
void gatherFirstStagesWide (const float* x, const float* window, const int* reversedRows, float* xr, float* xi,
                            int half) noexcept
{
    const int rows = half / 16;
    constexpr int rowOrder[16] = { 0, 2, 1, 3, 8, 10, 9, 11, 4, 6, 5, 7, 12, 14, 13, 15 };
    for (int t0 = 0; t0 < rows; t0 += 8)
    {
        // rowRe[r][h]: the real parts of row rowOrder[r] for t0 + 4h .. t0 + 4h + 3.
        __m128 rowRe[16][2], rowIm[16][2];
        for (int r = 0; r < 16; ++r)
        {
            const int k = 2 * (rowOrder[r] * rows + t0);
            for (int h = 0; h < 2; ++h)
            {
                __m128 v0 = _mm_loadu_ps (x + k + 8 * h), v1 = _mm_loadu_ps (x + k + 8 * h + 4);
                if constexpr (windowed)
                {
                    v0 = _mm_mul_ps (v0, _mm_loadu_ps (window + k + 8 * h));
                    v1 = _mm_mul_ps (v1, _mm_loadu_ps (window + k + 8 * h + 4));
                }
                rowRe[r][h] = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
                rowIm[r][h] = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));
            }
        }
        for (int h = 0; h < 2; ++h)
        {
            // in[q][j]: input q of the four groups, for t0 + 4h + j.
            __m128 inRe[4][4], inIm[4][4];
            for (int q = 0; q < 4; ++q)
            {
                for (int j = 0; j < 4; ++j)
                {
                    inRe[q][j] = rowRe[4 * q + j][h];
                    inIm[q][j] = rowIm[4 * q + j][h];
                }
                _MM_TRANSPOSE4_PS (inRe[q][0], inRe[q][1], inRe[q][2], inRe[q][3]);
                _MM_TRANSPOSE4_PS (inIm[q][0], inIm[q][1], inIm[q][2], inIm[q][3]);
            }
            for (int j = 0; j < 4; ++j)
            {
                const __m128 a0 = inRe[0][j], b0 = inIm[0][j], a1 = inRe[1][j], b1 = inIm[1][j];
                const __m128 a2 = inRe[2][j], b2 = inIm[2][j], a3 = inRe[3][j], b3 = inIm[3][j];
                const __m128 r0 = _mm_add_ps (a0, a1), i0 = _mm_add_ps (b0, b1);
                const __m128 r1 = _mm_sub_ps (a0, a1), i1 = _mm_sub_ps (b0, b1);
                const __m128 r2 = _mm_add_ps (a2, a3), i2 = _mm_add_ps (b2, b3);
                const __m128 r3 = _mm_sub_ps (a2, a3), i3 = _mm_sub_ps (b2, b3);
                __m128 o0 = _mm_add_ps (r0, r2), o1 = _mm_add_ps (r1, i3), o2 = _mm_sub_ps (r0, r2),
                       o3 = _mm_sub_ps (r1, i3);
                __m128 p0 = _mm_add_ps (i0, i2), p1 = _mm_sub_ps (i1, r3), p2 = _mm_sub_ps (i0, i2),
                       p3 = _mm_add_ps (i1, r3);
                _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
                _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
                const int at = 16 * reversedRows[t0 + 4 * h + j];
                _mm_storeu_ps (xr + at, o0);
                _mm_storeu_ps (xr + at + 4, o1);
                _mm_storeu_ps (xr + at + 8, o2);
                _mm_storeu_ps (xr + at + 12, o3);
                _mm_storeu_ps (xi + at, p0);
                _mm_storeu_ps (xi + at + 4, p1);
                _mm_storeu_ps (xi + at + 8, p2);
                _mm_storeu_ps (xi + at + 12, p3);
            }
        }
    }
}
#endif
} // namespace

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
    transform<false> (x, window, out, numBins);
}

void RealFft::magnitudesReference (const float* x, const float* window, float* out, int numBins)
{
    transform<true> (x, window, out, numBins);
}

template <bool plain>
void RealFft::transform (const float* x, const float* window, float* out, int numBins)
{
    float* xr = re.data();
    float* xi = im.data();
#if defined(__SSE2__)
    if constexpr (! plain)
    {
        if (window != nullptr)
            gatherFirstStagesWide<true> (x, window, reversed.data(), xr, xi, half);
        else
            gatherFirstStagesWide<false> (x, nullptr, reversed.data(), xr, xi, half);
    }
    else
#endif
    {
        if (window != nullptr)
            gatherFirstStages<true> (x, window, reversed.data(), xr, xi, half);
        else
            gatherFirstStages<false> (x, nullptr, reversed.data(), xr, xi, half);
    }

#if LUMO2_ENGINE_AVX2
    if (! plain && EngineMath::cpuHasAvx2())
        laterStagesAvx2 (xr, xi, twiddleRe.data(), twiddleIm.data(), half);
    else
#endif
        laterStagesBaseline (xr, xi, twiddleRe.data(), twiddleIm.data(), half);

    // X[k] = E + W^k O with E, O the transforms of the even and odd samples,
    // recovered from Z[k] and the conjugate of Z[half - k].
    const int bins = numBins < half ? numBins : half;
    int k = 0;
    const auto bin = [&] (int b) noexcept
    {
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
    if constexpr (! plain)
    {
        const __m128 halfOf = _mm_set1_ps (0.5f), minusHalf = _mm_set1_ps (-0.5f), sign = _mm_set1_ps (-0.0f);
        for (; k + 3 < bins && half - k - 3 >= 0; k += 4)
        {
            const __m128 ar = _mm_loadu_ps (xr + k), ai = _mm_loadu_ps (xi + k);
            const __m128 br = _mm_shuffle_ps (_mm_loadu_ps (xr + half - k - 3), _mm_loadu_ps (xr + half - k - 3),
                                              _MM_SHUFFLE (0, 1, 2, 3));
            const __m128 mi = _mm_shuffle_ps (_mm_loadu_ps (xi + half - k - 3), _mm_loadu_ps (xi + half - k - 3),
                                              _MM_SHUFFLE (0, 1, 2, 3));
            const __m128 bi = _mm_xor_ps (mi, sign);
            const __m128 er = _mm_mul_ps (halfOf, _mm_add_ps (ar, br)), ei = _mm_mul_ps (halfOf, _mm_add_ps (ai, bi));
            const __m128 orr = _mm_mul_ps (halfOf, _mm_sub_ps (ai, bi)),
                         oi = _mm_mul_ps (minusHalf, _mm_sub_ps (ar, br));
            const __m128 wr = _mm_loadu_ps (splitRe.data() + k), wi = _mm_loadu_ps (splitIm.data() + k);
            const __m128 real = _mm_sub_ps (_mm_add_ps (er, _mm_mul_ps (wr, orr)), _mm_mul_ps (wi, oi));
            const __m128 imag = _mm_add_ps (_mm_add_ps (ei, _mm_mul_ps (wr, oi)), _mm_mul_ps (wi, orr));
            _mm_storeu_ps (out + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (real, real), _mm_mul_ps (imag, imag))));
        }
    }
#endif
    for (; k < bins; ++k)
        bin (k);
}
