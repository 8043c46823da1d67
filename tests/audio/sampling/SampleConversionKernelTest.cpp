/*
 * Draws sample buffers from a seeded generator and requires the fast buffer loops to give the same
 * bits as the plain code. The conversion is compared element by element with toSample16, the peak
 * with its reference form.
 */
#include "audio/sampling/ImportAnalysis.h"
#include "audio/sampling/SampleConversion.h"
#include "support/KernelComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The import's eight-sample loops over whole buffers (the 16-bit conversion
// and the peak magnitude) against their sample-by-sample forms, on random
// lengths and random samples with the conversion's edges, infinities and
// values that are not numbers drawn often, bit for bit.

using KernelComparison::sameBits;

namespace
{
std::vector<float> drawSamples (std::mt19937& r)
{
    const int lengths[] = { 0, 1, 7, 8, 9, 15, 16, 17 };
    // One round in three, on average, takes a length at the edges of the groups of eight: 7, 8 and
    // 9 leave seven, none and one over. The others take 0 to 199.
    const size_t count = r() % 3 == 0 ? (size_t) lengths[r() % std::size (lengths)] : r() % 200;
    // Half a step of the 16-bit scale: half and 3 x half scale to exactly 0.5 and 1.5, where
    // rounding has to choose a side.
    const float half = 0.5f / 32768.0f;
    const float edges[] = { 0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            32767.0f / 32768.0f,
                            32767.5f / 32768.0f,
                            -32768.5f / 32768.0f,
                            half,
                            -half,
                            3.0f * half,
                            -3.0f * half,
                            1.0e-40f,
                            1.0e30f,
                            -1.0e30f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN() };
    std::vector<float> x (count);
    // The wide reach goes past full scale on both sides; the narrow one stays within about 33
    // steps of zero, since 0.001 x 32768 is 32.8.
    const float reach = r() % 2 == 0 ? 1.5f : 1.0e-3f;
    for (auto& v : x)
        v = r() % 4 == 0 ? edges[r() % std::size (edges)] : std::uniform_real_distribution<float> (-reach, reach) (r);
    return x;
}
} // namespace

TEST (SampleConversionKernelTest, BufferLoopsMatchTheirSampleBySampleForms)
{
    KernelComparison::forEachSeededRound (
        2000,
        [] (std::mt19937& r)
        {
            const auto x = drawSamples (r);
            SCOPED_TRACE ("samples " + std::to_string (x.size()));
            const auto buffer = SampleConversion::toBuffer16 (x.data(), (uint32_t) x.size());
            std::vector<int16_t> expected (x.size());
            for (size_t i = 0; i < x.size(); ++i)
                expected[i] = SampleConversion::toSample16 (x[i]);
            ASSERT_TRUE (sameBits (expected.data(), buffer->data.get(), x.size())) << "16-bit conversion";

            const float peak = ImportAnalysis::peakMagnitude (x.data(), (int) x.size());
            const float plainPeak = ImportAnalysis::peakMagnitudeReference (x.data(), (int) x.size());
            // Compared as bits, so that -0.0 in place of 0.0 fails.
            ASSERT_TRUE (sameBits (&plainPeak, &peak, 1)) << "peak magnitude";
        });
}
