#include "audio/sampling/Downsample2X.h"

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
    for (int i = 0; i < n; ++i)
    {
        const int first = 2 * i - 15;
        float sum = 0.0f;
        if (first >= 0 && first + 31 < count)
        {
            for (int j = 0; j < 32; ++j)
                sum += c[j] * in[first + j];
        }
        else
        {
            for (int j = 0; j < 32; ++j)
            {
                const int k = first + j;
                if (k >= 0 && k < count)
                    sum += c[j] * in[k];
            }
        }
        out[i] = sum;
    }
}
