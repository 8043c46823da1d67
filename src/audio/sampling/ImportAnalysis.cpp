#include "audio/sampling/ImportAnalysis.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <immintrin.h>
#endif

namespace ImportAnalysis
{
float envelopeCoefficient (float f, float rate) noexcept
{
    const float a = std::min (0.5f, f / rate);
    return ((a * a * a * a - a * a) * 1.74f + a) * 5.6f;
}

void findMinAndMaxLevels (const float* x, int count, float rate, float& minLevel, float& maxLevel) noexcept
{
    const float k = envelopeCoefficient (8.0f, rate);
    const int m = std::min (count, (int) (rate * 0.2f));
    float peak = 0.0f;
    for (int i = 0; i < m; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    float env = peak, floor = peak;
    for (int i = 0; i < count; ++i)
    {
        const float a = std::fabs (x[i]);
        env = std::max (a, env) * (1.0f - k);
        floor = std::min (floor, env);
        if (i >= m)
            peak = std::max (peak, a);
    }
    minLevel = floor;
    maxLevel = peak;
}

void highPass (float* x, int n, float coefficient) noexcept
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float y = x[i] - s;
        s += coefficient * y;
        x[i] = y;
    }
}

void highPassAndFindLevels (float* x, int count, float coefficient, float rate, float& minLevel, float& maxLevel) noexcept
{
    const float k = envelopeCoefficient (8.0f, rate);
    const int m = std::min (count, (int) (rate * 0.2f));
    float s = 0.0f, peak = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const float y = x[i] - s;
        s += coefficient * y;
        x[i] = y;
        peak = std::max (peak, std::fabs (y));
    }
    float env = peak, floor = peak;
    for (int i = 0; i < m; ++i)
    {
        env = std::max (std::fabs (x[i]), env) * (1.0f - k);
        floor = std::min (floor, env);
    }
    for (int i = std::max (m, 0); i < count; ++i)
    {
        const float y = x[i] - s;
        s += coefficient * y;
        x[i] = y;
        const float a = std::fabs (y);
        env = std::max (a, env) * (1.0f - k);
        floor = std::min (floor, env);
        peak = std::max (peak, a);
    }
    minLevel = floor;
    maxLevel = peak;
}

float peakMagnitude (const float* x, int count) noexcept
{
    float peak = 0.0f;
    int i = 0;
#if defined(__SSE2__)
    // The largest magnitude is the same in any order; a vector maximum keeps
    // its second operand where the first is not a number, so that, as below,
    // a sample that is not a number is passed over.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8)
    {
        a = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + i), magnitude), a);
        b = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + i + 4), magnitude), b);
    }
    float lanes[4];
    _mm_storeu_ps (lanes, _mm_max_ps (a, b));
    for (float v : lanes)
        peak = std::max (peak, v);
#endif
    for (; i < count; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    return peak;
}

int scoreSection (const float* x, int n, float rate, float onsetThreshold, float quietThreshold, float& score,
                  int& nextStart) noexcept
{
    const float k = envelopeCoefficient (8.0f, rate);
    score = 0.0f;

    bool haveCandidate = false;
    int candidate = n;
    float candidateLevel = 0.0f, candidateSum = 0.0f;
    float env = 3.0f * quietThreshold, benv = 0.0f, S = 0.0f, y1 = 0.0f, y2 = 0.0f;
    const float c1 = 1.8f * std::cos (2.0f * 3.14159265f * 2500.0f / rate);
    for (int i = 0; i < n; ++i)
    {
        const float A = std::fabs (x[i]);
        if (A >= quietThreshold)
            haveCandidate = false;
        else if (!haveCandidate || A < candidateLevel)
        {
            haveCandidate = true;
            candidate = i;
            candidateLevel = A;
            candidateSum = S;
        }
        env = std::max (A, env) * (1.0f - k);
        const float y = x[i] + c1 * y1 - 0.81f * y2;
        const float band = y - y2;
        y2 = y1;
        y1 = y;
        benv = std::max (std::fabs (band), benv) * (1.0f - k);
        S += benv;
        if (env < quietThreshold)
            break;
    }
    int end = haveCandidate ? candidate : n;
    score = haveCandidate ? candidateSum : 0.0f;

    nextStart = n;
    for (int i = end; i < n; ++i)
    {
        if (std::fabs (x[i]) < onsetThreshold)
            continue;
        const int d = i - end;
        int onset = d;
        float lowest = std::fabs (x[i]);
        for (int j = d - 1; j >= d - std::min (d, 100) + 1 && j >= 0; --j)
        {
            const float a = std::fabs (x[end + j]);
            if (a > 1.2f * std::fabs (x[end + j + 1]))
                break;
            if (a < lowest)
            {
                lowest = a;
                onset = j;
            }
        }
        nextStart = end + onset;
        break;
    }

    const int f0 = std::max (0, end - (int) (rate * 0.08f));
    if (f0 >= nextStart)
        return end;
    float minLevel = 0.0f, maxLevel = 0.0f;
    findMinAndMaxLevels (x + f0, nextStart - f0, rate, minLevel, maxLevel);
    const float v = std::max (2.0f * minLevel, quietThreshold * 0.125f);
    const float k2 = 2.0f * k;
    float lp = 0.0f, henv = 1.001f * v;
    bool have = false;
    float level = 0.0f;
    for (int i = f0; i < nextStart; ++i)
    {
        lp += (x[i] - lp) * k2;
        const float D = std::fabs (x[i] - lp);
        if (D >= v)
            have = false;
        else if (!have || (D > 0.7f * v && D < level))
        {
            end = i;
            have = true;
        }
        if (D < v)
            level = D;
        henv = std::max (D, henv) * (1.0f - k2);
        if (henv < v)
            break;
    }
    return end;
}
}
