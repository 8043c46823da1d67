#include "audio/sampling/Downsample2X.h"
#include "audio/sampling/ImportAnalysis.h"
#include "audio/sampling/RealFft.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// The import's block and eight-lane copies against their plain scalar forms
// on random input of random lengths. Both keep every sum in the scalar
// order without fused multiply-adds, so the results are equal to the bit.

using KernelComparison::forEachCopy;

namespace
{
constexpr juce::int64 seeds[] = { 1, 2, 3, 1234, 98765 };

std::vector<float> noise (juce::Random& r, int count)
{
    std::vector<float> x ((size_t) count);
    for (auto& v : x)
        v = r.nextFloat() * 2.0f - 1.0f;
    return x;
}
} // namespace

TEST (SampleImportKernelTest, DecimatorMatchesItsWindowedSums)
{
    // Lengths about the 32 taps and the 256-output blocks, odd and not a
    // multiple of eight, then random ones up to a few blocks long; the
    // half-band taps and random ones of the same layout with a zero even
    // tap, which take the loop that skips zero taps. (That loop reads the
    // even input row for every odd tap, so it holds only while the odd taps
    // other than the centre are zero.)
    static constexpr int fixedLengths[] = { 0, 1, 31, 32, 33, 47, 63, 64, 65, 527, 528, 529, 543, 1070, 12347 };
    for (auto seed : seeds)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                for (bool halfBand : { true, false })
                {
                    Downsample2X d;
                    if (! halfBand)
                        for (int j = 0; j < 32; ++j)
                            d.c[j] = (j % 2 == 1 && j != 15) || j == 4 ? 0.0f : r.nextFloat() - 0.5f;
                    std::vector<int> lengths (std::begin (fixedLengths), std::end (fixedLengths));
                    for (int i = 0; i < 8; ++i)
                        lengths.push_back (r.nextInt (3000));
                    for (int count : lengths)
                    {
                        SCOPED_TRACE ((halfBand ? "half-band, " : "general taps, ") + std::to_string (count) +
                                      " samples");
                        const auto in = noise (r, count);
                        std::vector<float> out ((size_t) count / 2 + 1, -9.0f), expected = out;
                        d.processBuffer (in.data(), count, out.data());
                        d.processBufferReference (in.data(), count, expected.data());
                        // Floats compared as values: a zero tap the block copy
                        // skips may leave +0 where the plain sum has -0.
                        for (size_t i = 0; i < out.size(); ++i)
                            ASSERT_EQ (expected[i], out[i]) << "output " << i;
                    }
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (SampleImportKernelTest, SpectrumMatchesTheScalarTransform)
{
    for (auto seed : seeds)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random r (seed);
        forEachCopy (
            [&r]
            {
                for (int order = 8; order <= 13; ++order)
                {
                    RealFft fft (order);
                    const int size = fft.getSize();
                    const auto samples = noise (r, size);
                    const auto window = noise (r, size);
                    // Bin counts: none, one, odd, not a multiple of four, all.
                    for (int bins : { 0, 1, 2, 5, 7, 13, 1 + r.nextInt (size / 2), size / 2 - 1, size / 2 })
                        for (bool windowed : { false, true })
                        {
                            SCOPED_TRACE ("order " + std::to_string (order) + ", " + std::to_string (bins) + " bins" +
                                          (windowed ? ", windowed" : ""));
                            std::vector<float> out ((size_t) size / 2 + 1, -9.0f), expected = out;
                            const float* w = windowed ? window.data() : nullptr;
                            fft.magnitudes (samples.data(), w, out.data(), bins);
                            fft.magnitudesReference (samples.data(), w, expected.data(), bins);
                            ASSERT_TRUE (KernelComparison::sameBits (expected.data(), out.data(), out.size()));
                        }
                }
            });
    }
    if (! EngineMath::avx2Supported)
        GTEST_SKIP() << KernelComparison::withoutAvx2;
}

TEST (SampleImportKernelTest, PiecedHighPassAndLevelsMatchTheOneSampleAtATimeForms)
{
    // Lengths from a few samples to several times the pieces' settling (so
    // that the pieces run), seldom multiples of 8 or of a piece; stretches of
    // digital silence (where the pieces settle apart and are filtered again)
    // and of full scale planted in noise on an offset.
    KernelComparison::forEachSeededRound (
        8,
        [] (std::mt19937& r)
        {
            const int count = r() % 4 == 0 ? (int) (r() % 2000) : 30000 + (int) (r() % 400000);
            const float reach = std::uniform_real_distribution<float> (0.001f, 1.0f) (r);
            const float offset = std::uniform_real_distribution<float> (-0.5f, 0.5f) (r);
            std::vector<float> x ((size_t) count);
            for (auto& v : x)
                v = offset + std::uniform_real_distribution<float> (-reach, reach) (r);
            for (int stretches = (int) (r() % 6); stretches > 0 && count > 0; --stretches)
            {
                const int from = (int) (r() % (unsigned) count),
                          length = std::min (count - from, 1 + (int) (r() % 60000));
                const unsigned kind = r() % 3;
                for (int i = from; i < from + length; ++i)
                    x[(size_t) i] = kind == 0 ? 0.0f : (kind == 1 ? 1.0f : (i % 2 == 0 ? 1.0f : -1.0f));
            }
            const float rates[] = { 48000.0f, 44100.0f, 22050.0f };
            const float rate = rates[r() % 3];
            const float frequency = r() % 3 == 0 ? 10.0f : std::uniform_real_distribution<float> (5.0f, 4000.0f) (r);
            const float coefficient = ImportAnalysis::envelopeCoefficient (frequency, rate);
            SCOPED_TRACE ("samples " + std::to_string (count) + ", coefficient " + std::to_string (coefficient));

            std::vector<float> expected ((size_t) count), actual ((size_t) count, -1.0f);
            ImportAnalysis::highPassReference (x.data(), expected.data(), count, coefficient);
            ImportAnalysis::highPass (x.data(), actual.data(), count, coefficient);
            ASSERT_TRUE (KernelComparison::sameBits (expected.data(), actual.data(), x.size())) << "pieced high-pass";

            float lo = -1.0f, hi = -1.0f, expectedLo = -2.0f, expectedHi = -2.0f;
            ImportAnalysis::highPassAndFindLevelsReference (x.data(), expected.data(), count, coefficient, rate,
                                                            expectedLo, expectedHi);
            std::fill (actual.begin(), actual.end(), -1.0f);
            ImportAnalysis::highPassAndFindLevels (x.data(), actual.data(), count, coefficient, rate, lo, hi);
            ASSERT_TRUE (KernelComparison::sameBits (expected.data(), actual.data(), x.size()))
                << "pieced high-pass with levels";
            ASSERT_TRUE (KernelComparison::sameBits (&expectedLo, &lo, 1)) << "floor";
            ASSERT_TRUE (KernelComparison::sameBits (&expectedHi, &hi, 1)) << "peak";

            // The one-pass level search in place.
            actual = x;
            ImportAnalysis::highPassAndFindLevels (actual.data(), count, coefficient, rate, lo, hi);
            ASSERT_TRUE (KernelComparison::sameBits (expected.data(), actual.data(), x.size()))
                << "in place with levels";
            ASSERT_TRUE (KernelComparison::sameBits (&expectedLo, &lo, 1)) << "floor in place";
            ASSERT_TRUE (KernelComparison::sameBits (&expectedHi, &hi, 1)) << "peak in place";
        });
}
