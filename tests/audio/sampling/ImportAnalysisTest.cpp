/*
 * Exercises the analysis an import runs on its float samples: envelope levels, the end of a
 * section and the start of the next, the high-pass filter and the peak magnitude. Small signals
 * with known answers pin the basics. The combined forms, filter and levels in one pass and
 * filtering from one buffer into another, are held to exact equality with the plain steps, because
 * the results must not depend on which path ran.
 */
#include "audio/sampling/ImportAnalysis.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

TEST (ImportAnalysisTest, EnvelopeCoefficientAt8Hz)
{
    EXPECT_NEAR (ImportAnalysis::envelopeCoefficient (8.0f, 48000.0f), 0.000933f, 0.000001f);
}

TEST (ImportAnalysisTest, LevelsOfSilenceAnImpulseAndAShortBuffer)
{
    float lo = -1.0f, hi = -1.0f;
    std::vector<float> silence (48000, 0.0f);
    ImportAnalysis::findMinAndMaxLevels (silence.data(), (int) silence.size(), 48000.0f, lo, hi);
    EXPECT_EQ (lo, 0.0f);
    EXPECT_EQ (hi, 0.0f);

    std::vector<float> impulse (48000, 0.0f);
    impulse[0] = 1.0f;
    ImportAnalysis::findMinAndMaxLevels (impulse.data(), (int) impulse.size(), 48000.0f, lo, hi);
    EXPECT_EQ (hi, 1.0f);
    const float k = ImportAnalysis::envelopeCoefficient (8.0f, 48000.0f);
    // After the impulse the level shrinks by the factor 1 - k each sample. With k near 0.000933
    // that is about e^-45 after 48000 samples, so the lowest level has to lie within 0.0002 of
    // zero.
    EXPECT_NEAR (lo, std::pow (1.0f - k, 48000.0f), 2e-4f);

    std::vector<float> shortBuffer (100, 0.0f);
    shortBuffer[50] = 0.5f;
    ImportAnalysis::findMinAndMaxLevels (shortBuffer.data(), 100, 48000.0f, lo, hi);
    EXPECT_EQ (hi, 0.5f);
    EXPECT_LT (lo, 0.5f);
}

TEST (ImportAnalysisTest, SectionsEndWhereTheSoundDiesAndTheNextOneStarts)
{
    const float rate = 48000.0f;
    std::vector<float> x (48000, 0.0f);
    for (int i = 0; i < 4000; ++i)
        x[(size_t) i] = 0.8f * std::exp (-(float) i / 600.0f) * std::sin ((float) i * 0.3f);
    // The first sound decays below 0.01 at about sample 2630 (600 x ln 80) and stops at 4000, so
    // its end must fall before this second sound. The second one sets next, which may lie up to
    // 100 samples early.
    for (int i = 30000; i < 34000; ++i)
        x[(size_t) i] = 0.8f * std::sin ((float) i * 0.3f);
    float score = 0.0f;
    int next = 0;
    const int end = ImportAnalysis::scoreSection (x.data(), (int) x.size(), rate, 0.1f, 0.01f, score, next);
    EXPECT_GT (end, 1000);
    EXPECT_LT (end, 30000);
    EXPECT_GT (score, 0.0f);
    EXPECT_GE (next, 29900);
    EXPECT_LE (next, 30010);

    std::vector<float> loud (4800, 0.5f); // never quiet: no candidate, no next section
    const int loudEnd = ImportAnalysis::scoreSection (loud.data(), (int) loud.size(), rate, 0.1f, 0.01f, score, next);
    // score and next still hold the first call's results before this call, so the checks also show
    // that both are written when nothing is found; next equal to the length means there is no
    // further section.
    EXPECT_EQ (score, 0.0f);
    EXPECT_EQ (next, 4800);
    EXPECT_LE (loudEnd, 4800);
}

TEST (ImportAnalysisTest, OnePassFilterAndLevelsEqualTheTwoSteps)
{
    // Lengths around the 0.2 s the level analysis takes its first peak over.
    struct Case
    {
        int length;
        float rate;
    };
    // 0.2 s is 9600 samples at 48000 Hz and 4410 at 22050 Hz, so the table has lengths one below,
    // at and one above the first, and one below the second. Length 0 must work too.
    const Case cases[] = { { 0, 48000.0f },    { 1, 48000.0f },     { 9599, 48000.0f }, { 9600, 48000.0f },
                           { 9601, 48000.0f }, { 30001, 48000.0f }, { 4409, 22050.0f }, { 20000, 22050.0f } };
    juce::Random random (11);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        std::vector<float> x ((size_t) c.length);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (random.nextFloat() - 0.5f) * std::exp (-(float) i / 5000.0f) + 0.1f;
        auto twoSteps = x;
        const float coefficient = ImportAnalysis::envelopeCoefficient (10.0f, c.rate);
        // The pairs start at different values, so a call that leaves its outputs untouched fails
        // the comparison, also for the empty buffer.
        float lo = -1.0f, hi = -1.0f, expectedLo = -2.0f, expectedHi = -2.0f;
        ImportAnalysis::highPass (twoSteps.data(), c.length, coefficient);
        ImportAnalysis::findMinAndMaxLevels (twoSteps.data(), c.length, c.rate, expectedLo, expectedHi);
        ImportAnalysis::highPassAndFindLevels (x.data(), c.length, coefficient, c.rate, lo, hi);
        EXPECT_EQ (x, twoSteps);
        EXPECT_EQ (lo, expectedLo);
        EXPECT_EQ (hi, expectedHi);
    }
}

TEST (ImportAnalysisTest, FiltersCutIntoPiecesEqualOneRunBitForBit)
{
    // Long sounds are filtered in pieces side by side; each must match the
    // one run exactly, also where a piece settles in digital silence or the
    // samples are huge (the silence makes the pieces be filtered again).
    struct Case
    {
        const char* name;
        int length;
        std::function<float (int)> sample;
    };
    juce::Random random (5);
    const auto pluck = [] (int i)
    {
        const double t = i / 48000.0;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * h * t) / h;
        return (float) (0.3 * v * std::exp (-0.4 * t));
    };
    const Case cases[] = {
        { "pluck", 480000, pluck },
        { "noise on a DC offset", 250003, [&] (int) { return random.nextFloat() - 0.4f; } },
        { "pluck, then silence", 400001, [&] (int i) { return i < 100000 ? pluck (i) : 0.0f; } },
        { "huge samples", 300000, [&] (int i) { return i % 2 == 0 ? 3.0e38f : -3.0e38f; } },
        { "short", 1001, pluck },
    };
    // Bytes are compared because == takes 0.0 and -0.0 as equal and a NaN as unequal to itself.
    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b)
    { return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> x ((size_t) c.length);
        // The noise ignores its index and draws from one shared generator, so x is filled once per
        // case and every filter run starts from these same samples.
        for (int i = 0; i < c.length; ++i)
            x[(size_t) i] = c.sample (i);

        for (float frequency : { 10.0f, 80.0f })
        {
            const float coefficient = ImportAnalysis::envelopeCoefficient (frequency, 48000.0f);
            auto oneRun = x;
            std::vector<float> pieces (x.size(), -1.0f);
            ImportAnalysis::highPass (oneRun.data(), c.length, coefficient);
            // This form reads x and writes pieces; x has to stay unfiltered, as it is the source
            // again for the one-pass check and for the next frequency.
            ImportAnalysis::highPass (x.data(), pieces.data(), c.length, coefficient);
            EXPECT_TRUE (sameBits (pieces, oneRun)) << frequency;

            oneRun = x;
            // Reset, so that samples left by the previous call cannot pass for this one's.
            std::fill (pieces.begin(), pieces.end(), -1.0f);
            float lo = -1.0f, hi = -1.0f, expectedLo = -2.0f, expectedHi = -2.0f;
            ImportAnalysis::highPassAndFindLevels (oneRun.data(), c.length, coefficient, 48000.0f, expectedLo,
                                                   expectedHi);
            ImportAnalysis::highPassAndFindLevels (x.data(), pieces.data(), c.length, coefficient, 48000.0f, lo, hi);
            EXPECT_TRUE (sameBits (pieces, oneRun)) << frequency;
            EXPECT_EQ (lo, expectedLo);
            EXPECT_EQ (hi, expectedHi);
        }
    }
}

TEST (ImportAnalysisTest, PeakMagnitudeWhereverThePeakLies)
{
    for (int length : { 1, 7, 8, 9, 16, 1001 })
        for (int at : { 0, length / 2, length - 1 })
        {
            SCOPED_TRACE (testing::Message() << length << " at " << at);
            std::vector<float> x ((size_t) length, 0.25f);
            // The peak is negative among positive values, so a search that ignored magnitude would
            // answer 0.25.
            x[(size_t) at] = -0.75f;
            EXPECT_EQ (ImportAnalysis::peakMagnitude (x.data(), length), 0.75f);
        }
    EXPECT_EQ (ImportAnalysis::peakMagnitude (nullptr, 0), 0.0f);

    // Twenty values are two groups of eight and four over: one NaN follows the peak inside the
    // first group, the other lies in the remainder.
    std::vector<float> withNaN (20, 0.125f);
    withNaN[2] = 0.5f;
    withNaN[5] = std::numeric_limits<float>::quiet_NaN(); // passed over, wherever it lies
    withNaN[17] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (ImportAnalysis::peakMagnitude (withNaN.data(), (int) withNaN.size()), 0.5f);
}
