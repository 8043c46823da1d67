#pragma once

#include "audio/engine/EngineMath.h"
#include "audio/engine/PatchParameterTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

/** The kernel tests' tools: the engine's choice of copies for a scope, and
    a bit-for-bit comparison that names the first word that differs. */
namespace KernelComparison
{
/** Turns the AVX2 copies on or off until the scope ends. */
class ScopedChoice
{
public:
    explicit ScopedChoice (bool avx2) noexcept : saved (EngineMath::avx2Kernels)
    {
        EngineMath::avx2Kernels = avx2 && EngineMath::avx2Supported;
    }
    ~ScopedChoice() { EngineMath::avx2Kernels = saved; }
    ScopedChoice (const ScopedChoice&) = delete;
    ScopedChoice& operator= (const ScopedChoice&) = delete;

private:
    bool saved;
};

constexpr const char* withoutAvx2 = "the processor runs no AVX2 code: only the baseline copies were checked";

/** Runs check once on the baseline copies and once on the AVX2 ones
        where the processor has them, each run named in a failure. */
template <typename Check>
void forEachCopy (Check&& check)
{
    for (bool avx2 : { false, true })
    {
        if (avx2 && ! EngineMath::avx2Supported)
            continue;
        ScopedChoice choice (avx2);
        SCOPED_TRACE (avx2 ? "AVX2 copies" : "baseline copies");
        check();
    }
}

/** Runs round (generator) `rounds` times for each of a few fixed seeds,
        the seed named in a failure. */
template <typename Round>
void forEachSeededRound (int rounds, Round&& round)
{
    for (unsigned seed : { 1u, 7u, 2024u, 31337u, 4000000007u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        std::mt19937 generator (seed);
        for (int i = 0; i < rounds; ++i)
            round (generator);
    }
}

/** Every byte of a voice patch block drawn within its row, an end one time in three. */
inline void drawBlock (std::mt19937& r, const PatchParameterTable& rows, uint8_t* bytes)
{
    for (int i = 0; i < rows.numRows; ++i)
    {
        const PatchParameter& row = rows[i];
        if (row.isReserved())
            continue;
        const unsigned pick = r() % 6;
        const int32_t v =
            pick == 0 ? row.min : (pick == 1 ? row.max : std::uniform_int_distribution<int32_t> (row.min, row.max) (r));
        bytes[i] = (uint8_t) v;
    }
}

template <typename T>
testing::AssertionResult sameBits (const T* expected, const T* actual, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp (expected + i, actual + i, sizeof (T)) != 0)
            return testing::AssertionFailure() << "first difference at " << i << " of " << count << ": " << +expected[i]
                                               << " expected, " << +actual[i];
    return testing::AssertionSuccess();
}
} // namespace KernelComparison
