#include "audio/sampling/Downsample2X.h"

#include "audio/engine/EngineMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>

Downsample2X::Downsample2X() noexcept
{
    for (auto& x : c)
        x = 0.0f;
    const float half[8] = { 0.324745744f,  -0.108248577f,  0.0649491474f, -0.0463922508f,
                            0.0360828601f, -0.0295223389f, 0.0249804426f, -0.0216497164f };
    c[15] = 0.510109425f;
    for (int i = 0; i < 8; ++i)
    {
        c[14 - 2 * i] = half[i];
        c[16 + 2 * i] = half[i];
    }
}

namespace
{
constexpr int block = 256;

/** Outputs i .. end - 1 (a multiple of the block apart), each window
        inside the input, a block at a time: the same sums in the same order
        as one output alone, side by side over the block. The even taps meet
        odd input samples and the centre tap the even ones, so each tap reads
        one contiguous row. With halfBand (every odd tap but the centre 0,
        every other tap not) the 17 taps are unrolled and each sum stays in a
        register; otherwise a zero tap is skipped, as it adds nothing. */
[[gnu::always_inline]] inline void insideBlocks (const float* c, bool halfBand, const float* in, float* out, int i,
                                                 int end) noexcept
{
    float k[17];
    for (int u = 0; u < 8; ++u)
    {
        k[u] = c[2 * u];
        k[9 + u] = c[16 + 2 * u];
    }
    k[8] = c[15];
    for (; i + block <= end; i += block)
    {
        float odd[block + 16], even[block];
        const float* from = in + 2 * i - 15;
        for (int t = 0; t < block + 15; ++t)
            odd[t] = from[2 * t];
        for (int t = 0; t < block; ++t)
            even[t] = in[2 * (i + t)];
        if (halfBand)
        {
            for (int t = 0; t < block; ++t)
            {
                float sum = 0.0f;
                for (int u = 0; u < 8; ++u)
                    sum += k[u] * odd[t + u];
                sum += k[8] * even[t];
                for (int u = 8; u < 16; ++u)
                    sum += k[u + 1] * odd[t + u];
                out[i + t] = sum;
            }
            continue;
        }
        float sum[block] = {};
        for (int j = 0; j < 32; ++j)
        {
            const float tap = c[j];
            if (tap == 0.0f)
                continue;
            const float* row = j % 2 == 0 ? odd + j / 2 : even;
            for (int t = 0; t < block; ++t)
                sum[t] += tap * row[t];
        }
        std::copy (sum, sum + block, out + i);
    }
}

void insideBlocksBaseline (const float* c, bool halfBand, const float* in, float* out, int i, int end) noexcept
{
    insideBlocks (c, halfBand, in, out, i, end);
}

#if LUMO2_ENGINE_AVX2
// Eight lanes wide, without fused multiply-adds: every sum rounds as in
// the baseline copy.
__attribute__ ((target ("avx2"))) void insideBlocksAvx2 (const float* c, bool halfBand, const float* in, float* out,
                                                         int i, int end) noexcept
{
    insideBlocks (c, halfBand, in, out, i, end);
}
#endif
} // namespace

void Downsample2X::processBuffer (const float* in, int count, float* out) const noexcept
{
    if (count < 32)
        return;
    const int n = count / 2;

    const int firstInside = 8, endInside = juce::jmin (n, (count - 15) / 2);
    const int i = endInside > firstInside ? firstInside + (endInside - firstInside) / block * block : firstInside;
    bool halfBand = true;
    for (int j = 0; j < 32; ++j)
        halfBand = halfBand && ((j % 2 == 1 && j != 15) == (c[j] == 0.0f));
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        insideBlocksAvx2 (c, halfBand, in, out, firstInside, i);
    else
#endif
        insideBlocksBaseline (c, halfBand, in, out, firstInside, i);

    // The rest, each tap checked against the ends of the input.
    for (int o = 0; o < juce::jmin (firstInside, n); ++o)
        out[o] = windowedSum (in, count, o);
    for (int o = juce::jmax (i, firstInside); o < n; ++o)
        out[o] = windowedSum (in, count, o);
}

void Downsample2X::processBufferReference (const float* in, int count, float* out) const noexcept
{
    if (count < 32)
        return;
    for (int o = 0; o < count / 2; ++o)
        out[o] = windowedSum (in, count, o);
}

float Downsample2X::windowedSum (const float* in, int count, int o) const noexcept
{
    const int first = 2 * o - 15;
    float sum = 0.0f;
    for (int j = 0; j < 32; ++j)
    {
        const int k = first + j;
        if (k >= 0 && k < count)
            sum += c[j] * in[k];
    }
    return sum;
}
