#pragma once

#include "audio/engine/EngineMath.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** N all-pass stages in series, each with coefficient -1/2, that diffuse one
    reverb channel: w = (x - w[n - L]) / 2, y = w + 2 w[n - L]. */
template <int N>
struct ReverbAllPass
{
    static constexpr int maxLength = 160;
    static constexpr int block = 16;

    int16_t index[N] = {};
    // Each line is followed by a copy of its first 16 samples, so that a
    // block of 16 read or written from any index is one contiguous run.
    int16_t lines[N][maxLength + block] = {};
    int16_t lengths[N] = {};

    void setLengths (const int16_t (&l)[N]) noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            lengths[s] = l[s] < maxLength ? l[s] : (int16_t) maxLength;
            if (lengths[s] > 0)
                std::memcpy (lines[s] + lengths[s], lines[s], sizeof (int16_t) * block);
        }
    }

    void clear() noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            index[s] = 0;
            for (auto& x : lines[s])
                x = 0;
        }
    }

    void process (int32_t* acc, int16_t* out) noexcept
    {
#if defined(__SSE2__)
        // A line longer than two blocks is read for a whole block before any
        // of it is written back, so the 16 steps run side by side.
        bool wide = true;
        for (int s = 0; s < N; ++s)
            wide = wide && lengths[s] >= 2 * block;
        if (wide)
        {
            processWide (acc, out);
            return;
        }
#endif
        processReference (acc, out);
    }

    /** process() as plain scalar code, one sample at a time: lines shorter
        than two blocks take it, and the kernel tests hold the vector form to
        it. It neither reads nor writes the copies past the lines' ends. */
    void processReference (int32_t* acc, int16_t* out) noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            int16_t* line = lines[s];
            int idx = index[s];
            for (int k = 0; k < 16; ++k)
            {
                const int32_t d = line[idx];
                const int32_t e = acc[k] - d + 1;
                const int32_t v = e > 65535 ? 32767 : ((e >> 1) < -32768 ? -32768 : (e >> 1));
                line[idx] = (int16_t) v;
                acc[k] = v + 2 * d;
                if (++idx >= lengths[s])
                    idx = 0;
            }
            index[s] = (int16_t) idx;
        }
        for (int k = 0; k < 16; ++k)
            out[k] = EngineMath::saturate16 (acc[k]);
    }

private:
#if defined(__SSE2__)
    static __m128i widen (__m128i x, bool high) noexcept
    {
        return _mm_srai_epi32 (high ? _mm_unpackhi_epi16 (x, x) : _mm_unpacklo_epi16 (x, x), 16);
    }

    /** process() for lines of 32 samples or more: e >> 1 clamped to 16 bits
        is the saturating pack of e >> 1 (e > 65535 exactly when e >> 1 > 32767). */
    void processWide (int32_t* acc, int16_t* out) noexcept
    {
        __m128i a[4];
        for (int q = 0; q < 4; ++q)
            a[q] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (acc + 4 * q));
        const __m128i one = _mm_set1_epi32 (1);
        for (int s = 0; s < N; ++s)
        {
            int16_t* line = lines[s];
            const int L = lengths[s];
            const int idx = index[s];
            for (int h = 0; h < 2; ++h)
            {
                __m128i* p = reinterpret_cast<__m128i*> (line + idx + 8 * h);
                const __m128i d16 = _mm_loadu_si128 (p);
                const __m128i d[2] = { widen (d16, false), widen (d16, true) };
                __m128i v[2];
                for (int q = 0; q < 2; ++q)
                    v[q] = _mm_srai_epi32 (_mm_add_epi32 (_mm_sub_epi32 (a[2 * h + q], d[q]), one), 1);
                const __m128i v16 = _mm_packs_epi32 (v[0], v[1]);
                _mm_storeu_si128 (p, v16);
                for (int q = 0; q < 2; ++q)
                    a[2 * h + q] = _mm_add_epi32 (widen (v16, q == 1), _mm_add_epi32 (d[q], d[q]));
            }
            // The block ran into the copy past the end or over the start:
            // the other side takes what was written.
            if (idx + block > L)
                std::memcpy (line, line + L, sizeof (int16_t) * block);
            else if (idx < block)
                std::memcpy (line + L, line, sizeof (int16_t) * block);
            index[s] = (int16_t) (idx + block >= L ? idx + block - L : idx + block);
        }
        for (int q = 0; q < 4; ++q)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (acc + 4 * q), a[q]);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm_packs_epi32 (a[0], a[1]));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 8), _mm_packs_epi32 (a[2], a[3]));
    }
#endif
};
