#pragma once

#include <cstdint>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** Fixed-point helpers shared by every stage of the engine. Shifts of signed
    values are arithmetic (C++20 guarantees it). */
namespace EngineMath
{
constexpr int kEngineRate = 48000;
constexpr int kBlockSize = 32;

constexpr int16_t saturate16 (int64_t x) noexcept
{
    return (int16_t) (x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

/** (a x b + 2^31) >> 32 in 64-bit arithmetic. */
constexpr int32_t m32 (int32_t a, int32_t b) noexcept
{
    return (int32_t) (((int64_t) a * (int64_t) b + 2147483648LL) >> 32);
}

/** x XOR (x >> 31): the magnitude of x, one less for a negative x. */
constexpr int32_t mag (int32_t x) noexcept
{
    return x ^ (x >> 31);
}

template <typename T>
constexpr T clampValue (T x, T lo, T hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

/** The level law v x (v/2 + 1): 0 for 0, 32640 for 255. */
constexpr int32_t levelCurve (int32_t v) noexcept
{
    return v * (v / 2 + 1);
}

/** A 32-bit sum written back to 16 bits: 32767 from 2^30 up, else t >> 15 floored at -32768. */
constexpr int16_t out15 (int64_t t) noexcept
{
    if (t >= (1LL << 30))
        return 32767;
    const int64_t s = t >> 15;
    return (int16_t) (s < -32768 ? -32768 : s);
}

/** Adds two 32-bit values modulo 2^32 without signed overflow. */
constexpr int32_t wrapAdd (int32_t a, int32_t b) noexcept
{
    return (int32_t) ((uint32_t) a + (uint32_t) b);
}

constexpr int32_t wrapMul (int32_t a, int32_t b) noexcept
{
    return (int32_t) ((uint32_t) a * (uint32_t) b);
}

/** The plain loop of addSaturated32: targets without SSE2 run it, and
        the kernel tests hold the vector copy to it. */
inline void addSaturated32Reference (int16_t* out, const int16_t* in) noexcept
{
    for (int k = 0; k < 32; ++k)
        out[k] = saturate16 ((int32_t) out[k] + in[k]);
}

template <int shift>
inline void shiftSaturate32Reference (const int32_t* in, int16_t* out) noexcept
{
    for (int k = 0; k < 32; ++k)
        out[k] = saturate16 (in[k] >> shift);
}

/** out[k] = saturate16 (out[k] + in[k]) for a block of 32 samples. */
inline void addSaturated32 (int16_t* out, const int16_t* in) noexcept
{
#if defined(__SSE2__)
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + k));
        const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + k));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + k), _mm_adds_epi16 (a, b));
    }
#else
    addSaturated32Reference (out, in);
#endif
}

/** out[k] = saturate16 (in[k] >> shift) for a block of 32 samples. */
template <int shift>
inline void shiftSaturate32 (const int32_t* in, int16_t* out) noexcept
{
#if defined(__SSE2__)
    for (int k = 0; k < 32; k += 8)
    {
        const __m128i a = _mm_srai_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + k)), shift);
        const __m128i b = _mm_srai_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + k + 4)), shift);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + k), _mm_packs_epi32 (a, b));
    }
#else
    shiftSaturate32Reference<shift> (in, out);
#endif
}

/** 2^((n - 12) / 12) for n = 0..24: one octave down to one octave up. */
extern const float semis_tab[25];

/** Whether the processor runs AVX2 code, decided once while the program
        loads (LUMO2_ENGINE_KERNELS=sse2 answers no). */
extern const bool avx2Supported;

/** The copies the engine's widest loops take: the AVX2 ones, which
        compute the same values, where avx2Supported. The rendering thread
        only reads it; the kernel tests turn it off between renders, so that
        both copies meet the same input in one run. */
extern bool avx2Kernels;

/** Inline, so that a caller keeps its arguments in place instead of
        saving them around a call. */
inline bool cpuHasAvx2() noexcept
{
    return avx2Kernels;
}
} // namespace EngineMath

// Where the compiler can build code for a wider instruction set than the
// target's baseline, LUMO2_ENGINE_AVX2 is 1 and such copies exist.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__AVX2__)
    #define LUMO2_ENGINE_AVX2 1
#else
    #define LUMO2_ENGINE_AVX2 0
#endif
