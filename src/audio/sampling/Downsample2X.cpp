#include "audio/sampling/Downsample2X.h"

#include <juce_core/juce_core.h>

#include <algorithm>

Downsample2X::Downsample2X() noexcept
{
    for (auto& x : c)
        x = 0.0f;
    const float half[8] = { 0.324745744f, -0.108248577f, 0.0649491474f, -0.0463922508f,
                            0.0360828601f, -0.0295223389f, 0.0249804426f, -0.0216497164f };
    c[15] = 0.510109425f;
    for (int i = 0; i < 8; ++i)
    {
        c[14 - 2 * i] = half[i];
        c[16 + 2 * i] = half[i];
    }
}

void Downsample2X::processBuffer (const float* in, int count, float* out) const noexcept
{
    if (count < 32)
        return;
    const int n = count / 2;

    // Outputs whose window lies inside the input, a block at a time: the
    // same sums in the same order (a zero tap adds nothing), side by side
    // over the block. The even taps meet odd input samples and the centre
    // tap the even ones, so each tap reads one contiguous row.
    constexpr int block = 256;
    const int firstInside = 8, endInside = juce::jmin (n, (count - 15) / 2);
    int i = firstInside;
    for (; i + block <= endInside; i += block)
    {
        float odd[block + 16], even[block], sum[block] = {};
        const float* from = in + 2 * i - 15;
        for (int t = 0; t < block + 15; ++t)
            odd[t] = from[2 * t];
        for (int t = 0; t < block; ++t)
            even[t] = in[2 * (i + t)];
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

    // The rest, each tap checked against the ends of the input.
    for (int o = 0; o < n; ++o)
    {
        if (o >= firstInside && o < i)
            continue;
        const int first = 2 * o - 15;
        float sum = 0.0f;
        for (int j = 0; j < 32; ++j)
        {
            const int k = first + j;
            if (k >= 0 && k < count)
                sum += c[j] * in[k];
        }
        out[o] = sum;
    }
}
