#include "audio/sampling/RealFft.h"

#include <cmath>

namespace
{
    /** h butterflies between a and b = a + h, with their twiddles. */
    void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                      const float* __restrict wr, const float* __restrict wi, int h) noexcept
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
}

RealFft::RealFft (int order)
    : size (1 << order), half (1 << (order - 1)), reversed ((size_t) half), re ((size_t) half), im ((size_t) half),
      twiddleRe ((size_t) half), twiddleIm ((size_t) half), splitRe ((size_t) half), splitIm ((size_t) half)
{
    const int bits = order - 1;
    for (int n = 0; n < half; ++n)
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
    for (int n = 0; n < half; ++n)
    {
        const auto r = (size_t) reversed[(size_t) n];
        re[r] = x[2 * n];
        im[r] = x[2 * n + 1];
    }

    float* xr = re.data();
    float* xi = im.data();
    // The first two stages need no multiplications (their twiddles are 1
    // and -i): one pass over groups of four.
    for (int s = 0; s + 3 < half; s += 4)
    {
        const float r0 = xr[s] + xr[s + 1], i0 = xi[s] + xi[s + 1];
        const float r1 = xr[s] - xr[s + 1], i1 = xi[s] - xi[s + 1];
        const float r2 = xr[s + 2] + xr[s + 3], i2 = xi[s + 2] + xi[s + 3];
        const float r3 = xr[s + 2] - xr[s + 3], i3 = xi[s + 2] - xi[s + 3];
        xr[s] = r0 + r2;
        xi[s] = i0 + i2;
        xr[s + 2] = r0 - r2;
        xi[s + 2] = i0 - i2;
        xr[s + 1] = r1 + i3;   // r1 + (-i)(r3 + i i3)
        xi[s + 1] = i1 - r3;
        xr[s + 3] = r1 - i3;
        xi[s + 3] = i1 + r3;
    }
    for (int h = 4; h < half; h *= 2)
        for (int s = 0; s < half; s += 2 * h)
            butterflies (xr + s, xi + s, xr + s + h, xi + s + h, twiddleRe.data() + h - 1, twiddleIm.data() + h - 1, h);

    // X[k] = E + W^k O with E, O the transforms of the even and odd samples,
    // recovered from Z[k] and the conjugate of Z[half - k].
    for (int k = 0; k < numBins && k < half; ++k)
    {
        const int m = k == 0 ? 0 : half - k;
        const float ar = xr[k], ai = xi[k], br = xr[m], bi = -xi[m];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const float wr = splitRe[(size_t) k], wi = splitIm[(size_t) k];
        const float real = er + wr * orr - wi * oi;
        const float imag = ei + wr * oi + wi * orr;
        out[k] = std::sqrt (real * real + imag * imag);
    }
}
