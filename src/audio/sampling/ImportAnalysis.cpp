#include "audio/sampling/ImportAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
    #include <immintrin.h>
#endif

namespace
{
/** The one-pole high-pass's state and the envelope of its output. */
struct FilterState
{
    float s = 0.0f, env = 0.0f;
};

/** The floor of the envelope and the peak magnitude seen so far. */
struct Levels
{
    float floor = std::numeric_limits<float>::infinity(), peak = 0.0f;

    /** Neither ever takes a value that is not a number, so the order in
            which runs are merged does not change the result. */
    void merge (float otherFloor, float otherPeak) noexcept
    {
        floor = std::min (floor, otherFloor);
        peak = std::max (peak, otherPeak);
    }
};

/** Equal bits: from equal states the same steps give the same results. */
bool sameState (const FilterState& a, const FilterState& b, bool levels) noexcept
{
    return std::memcmp (&a.s, &b.s, sizeof a.s) == 0 && (! levels || std::memcmp (&a.env, &b.env, sizeof a.env) == 0);
}

/** Samples begin .. end - 1 of the filter (and, with levels, of the
        envelope decaying by d), one after the other. */
template <bool levels>
void filterRun (const float* in, float* out, int begin, int end, float c, float d, FilterState& state,
                Levels& found) noexcept
{
    float s = state.s, env = state.env, floor = found.floor, peak = found.peak;
    for (int i = begin; i < end; ++i)
    {
        const float y = in[i] - s;
        s += c * y;
        out[i] = y;
        if constexpr (levels)
        {
            const float a = std::fabs (y);
            env = std::max (a, env) * d;
            floor = std::min (floor, env);
            peak = std::max (peak, a);
        }
    }
    state = { s, env };
    found = { floor, peak };
}

/** How many samples a piece runs before its own first one, for the
        filter's state (and the envelope's) to have forgotten where it began:
        about 24 time constants, and some periods of a low note for the
        envelope to meet a peak. */
int settlingLength (float c, bool levels) noexcept
{
    if (! (c > 0.0f && c < 1.0f))
        return std::numeric_limits<int>::max();
    const double length = std::ceil (24.0 / (double) c) + (levels ? 4096.0 : 1024.0);
    return length < (double) (1 << 28) ? ((int) length + 3) / 4 * 4 : std::numeric_limits<int>::max();
}

/** filterRun from state over begin .. end - 1, in eight pieces side by
        side, each lane of the vectors one piece, four samples of every piece
        at a time: the lanes take the same steps as one run, so a piece
        whose settled state equals, bit for bit, the state the piece before
        it ended with gives exactly that run's results; another is filtered
        again from that state. The chains of dependent steps of the pieces
        then overlap instead of following one another. */
template <bool levels>
void filterInPieces (const float* in, float* out, int begin, int end, float c, float d, FilterState state,
                     Levels& found) noexcept
{
#if defined(__SSE2__)
    constexpr int lanes = 8;
    const int settle = settlingLength (c, levels);
    const int total = end - begin;
    const int piece = total / (lanes + 1) >= settle ? (total - settle) / lanes / 4 * 4 : 0;
    if (piece < settle || piece < 4)
#endif
    {
        filterRun<levels> (in, out, begin, end, c, d, state, found);
        return;
    }
#if defined(__SSE2__)
    // Piece k starts at begin + k x piece; its own samples follow the
    // first settle of them (piece 0 starts from the given state and
    // owns all of its samples). A piece writes its settling samples
    // before the piece owning them does, which then overwrites them.
    int start[lanes];
    for (int k = 0; k < lanes; ++k)
        start[k] = begin + k * piece;

    const __m128 cv = _mm_set1_ps (c), dv = _mm_set1_ps (d);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 s[2] = { _mm_set_ps (0.0f, 0.0f, 0.0f, state.s), _mm_setzero_ps() };
    __m128 env[2] = { _mm_set_ps (0.0f, 0.0f, 0.0f, state.env), _mm_setzero_ps() };
    const auto run = [&] (int from, int to, __m128* floor, __m128* peak)
    {
        for (int t = from; t < to; t += 4)
        {
            __m128 x[2][4];
            for (int g = 0; g < 2; ++g)
            {
                for (int j = 0; j < 4; ++j)
                    x[g][j] = _mm_loadu_ps (in + start[4 * g + j] + t);
                _MM_TRANSPOSE4_PS (x[g][0], x[g][1], x[g][2], x[g][3]);
            }
            for (int u = 0; u < 4; ++u)
                for (int g = 0; g < 2; ++g)
                {
                    const __m128 y = _mm_sub_ps (x[g][u], s[g]);
                    s[g] = _mm_add_ps (s[g], _mm_mul_ps (cv, y));
                    x[g][u] = y;
                    if constexpr (levels)
                    {
                        // The operand order keeps std::max's and
                        // std::min's choices, also for a value that is
                        // not a number.
                        const __m128 a = _mm_and_ps (y, magnitude);
                        env[g] = _mm_mul_ps (_mm_max_ps (env[g], a), dv);
                        floor[g] = _mm_min_ps (env[g], floor[g]);
                        peak[g] = _mm_max_ps (a, peak[g]);
                    }
                }
            for (int g = 0; g < 2; ++g)
            {
                _MM_TRANSPOSE4_PS (x[g][0], x[g][1], x[g][2], x[g][3]);
                for (int j = 0; j < 4; ++j)
                    _mm_storeu_ps (out + start[4 * g + j] + t, x[g][j]);
            }
        }
    };
    const auto states = [&] (FilterState* into)
    {
        float sLanes[lanes], envLanes[lanes];
        _mm_storeu_ps (sLanes, s[0]);
        _mm_storeu_ps (sLanes + 4, s[1]);
        _mm_storeu_ps (envLanes, env[0]);
        _mm_storeu_ps (envLanes + 4, env[1]);
        for (int k = 0; k < lanes; ++k)
            into[k] = { sLanes[k], envLanes[k] };
    };
    const auto lanesOf = [] (const __m128* v, float* into)
    {
        _mm_storeu_ps (into, v[0]);
        _mm_storeu_ps (into + 4, v[1]);
    };
    const __m128 none = _mm_set1_ps (std::numeric_limits<float>::infinity());
    __m128 settlingFloor[2] = { none, none }, settlingPeak[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    __m128 ownFloor[2] = { none, none }, ownPeak[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    FilterState settled[lanes], ended[lanes];
    run (0, settle, settlingFloor, settlingPeak);
    states (settled);
    run (settle, settle + piece, ownFloor, ownPeak);
    states (ended);

    float floors[lanes], peaks[lanes];
    if constexpr (levels)
    {
        lanesOf (settlingFloor, floors);
        lanesOf (settlingPeak, peaks);
        found.merge (floors[0], peaks[0]);
        lanesOf (ownFloor, floors);
        lanesOf (ownPeak, peaks);
        found.merge (floors[0], peaks[0]);
    }
    FilterState truth = ended[0];
    for (int k = 1; k < lanes; ++k)
    {
        if (sameState (settled[k], truth, levels))
        {
            if constexpr (levels)
                found.merge (floors[k], peaks[k]);
            truth = ended[k];
            continue;
        }
        const int own = start[k] + settle;
        filterRun<levels> (in, out, own, own + piece, c, d, truth, found);
    }
    filterRun<levels> (in, out, begin + settle + lanes * piece, end, c, d, truth, found);
#endif
}
} // namespace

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
    FilterState state;
    Levels unused;
    filterRun<false> (x, x, 0, n, coefficient, 1.0f, state, unused);
}

void highPass (const float* in, float* out, int n, float coefficient) noexcept
{
    Levels unused;
    filterInPieces<false> (in, out, 0, n, coefficient, 1.0f, {}, unused);
}

/** The filter over the first 0.2 s (at most count samples) and its peak,
    which the envelope starts from, and the envelope over them; in and out
    may be the same. The samples that follow are up to the caller. */
static int firstLevels (const float* in, float* out, int count, float coefficient, float rate, float decay,
                        FilterState& state, Levels& found) noexcept
{
    const int m = std::max (0, std::min (count, (int) (rate * 0.2f)));
    float s = 0.0f, peak = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const float y = in[i] - s;
        s += coefficient * y;
        out[i] = y;
        peak = std::max (peak, std::fabs (y));
    }
    float env = peak, floor = peak;
    for (int i = 0; i < m; ++i)
    {
        env = std::max (std::fabs (out[i]), env) * decay;
        floor = std::min (floor, env);
    }
    state = { s, env };
    found = { floor, peak };
    return m;
}

/** The filter and the levels of count samples, in pieces or in one run. */
template <bool inPieces>
static void filterAndFindLevels (const float* in, float* out, int count, float coefficient, float rate, float& minLevel,
                                 float& maxLevel) noexcept
{
    const float decay = 1.0f - envelopeCoefficient (8.0f, rate);
    FilterState state;
    Levels found;
    const int m = firstLevels (in, out, count, coefficient, rate, decay, state, found);
    if constexpr (inPieces)
        filterInPieces<true> (in, out, m, count, coefficient, decay, state, found);
    else
        filterRun<true> (in, out, m, count, coefficient, decay, state, found);
    minLevel = found.floor;
    maxLevel = found.peak;
}

void highPassAndFindLevels (float* x, int count, float coefficient, float rate, float& minLevel,
                            float& maxLevel) noexcept
{
    filterAndFindLevels<false> (x, x, count, coefficient, rate, minLevel, maxLevel);
}

void highPassAndFindLevels (const float* in, float* out, int count, float coefficient, float rate, float& minLevel,
                            float& maxLevel) noexcept
{
    filterAndFindLevels<true> (in, out, count, coefficient, rate, minLevel, maxLevel);
}

void highPassReference (const float* in, float* out, int count, float coefficient) noexcept
{
    float s = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float y = in[i] - s;
        s += coefficient * y;
        out[i] = y;
    }
}

void highPassAndFindLevelsReference (const float* in, float* out, int count, float coefficient, float rate,
                                     float& minLevel, float& maxLevel) noexcept
{
    highPassReference (in, out, count, coefficient);
    findMinAndMaxLevels (out, count, rate, minLevel, maxLevel);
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
    return std::max (peak, peakMagnitudeReference (x + i, count - i));
}

float peakMagnitudeReference (const float* x, int count) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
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
        else if (! haveCandidate || A < candidateLevel)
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
        else if (! have || (D > 0.7f * v && D < level))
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
} // namespace ImportAnalysis
