#include "audio/sampling/ImportAnalysis.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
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

    std::vector<float> loud (4800, 0.5f);   // never quiet: no candidate, no next section
    const int loudEnd = ImportAnalysis::scoreSection (loud.data(), (int) loud.size(), rate, 0.1f, 0.01f, score, next);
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
    const Case cases[] = { { 0, 48000.0f }, { 1, 48000.0f }, { 9599, 48000.0f }, { 9600, 48000.0f },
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
    const auto pluck = [] (int i) {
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
    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> x ((size_t) c.length);
        for (int i = 0; i < c.length; ++i)
            x[(size_t) i] = c.sample (i);

        for (float frequency : { 10.0f, 80.0f })
        {
            const float coefficient = ImportAnalysis::envelopeCoefficient (frequency, 48000.0f);
            auto oneRun = x;
            std::vector<float> pieces (x.size(), -1.0f);
            ImportAnalysis::highPass (oneRun.data(), c.length, coefficient);
            ImportAnalysis::highPass (x.data(), pieces.data(), c.length, coefficient);
            EXPECT_TRUE (sameBits (pieces, oneRun)) << frequency;

            oneRun = x;
            std::fill (pieces.begin(), pieces.end(), -1.0f);
            float lo = -1.0f, hi = -1.0f, expectedLo = -2.0f, expectedHi = -2.0f;
            ImportAnalysis::highPassAndFindLevels (oneRun.data(), c.length, coefficient, 48000.0f, expectedLo, expectedHi);
            ImportAnalysis::highPassAndFindLevels (x.data(), pieces.data(), c.length, coefficient, 48000.0f, lo, hi);
            EXPECT_TRUE (sameBits (pieces, oneRun)) << frequency;
            EXPECT_EQ (lo, expectedLo);
            EXPECT_EQ (hi, expectedHi);
        }
    }
}

/** The score of a section's first walk, one sample after the other. */
float scoreInOneRun (const std::vector<float>& x, float rate, float quiet)
{
    const float k = ImportAnalysis::envelopeCoefficient (8.0f, rate);
    bool haveCandidate = false;
    float candidateLevel = 0.0f, candidateSum = 0.0f;
    float env = 3.0f * quiet, benv = 0.0f, S = 0.0f, y1 = 0.0f, y2 = 0.0f;
    const float c1 = 1.8f * std::cos (2.0f * 3.14159265f * 2500.0f / rate);
    for (float v : x)
    {
        const float A = std::fabs (v);
        if (A >= quiet)
            haveCandidate = false;
        else if (!haveCandidate || A < candidateLevel)
        {
            haveCandidate = true;
            candidateLevel = A;
            candidateSum = S;
        }
        env = std::max (A, env) * (1.0f - k);
        const float y = v + c1 * y1 - 0.81f * y2;
        const float band = y - y2;
        y2 = y1;
        y1 = y;
        benv = std::max (std::fabs (band), benv) * (1.0f - k);
        S += benv;
        if (env < quiet)
            break;
    }
    return haveCandidate ? candidateSum : 0.0f;
}

TEST (ImportAnalysisTest, LongSectionsScoreAsInOneRun)
{
    // Long sections are walked a block at a time with the envelopes found in
    // pieces side by side; the score must be the one run's, bit for bit, also
    // for a low note whose pieces do not settle in time and are walked again.
    struct Case
    {
        const char* name;
        int length;
        float frequency;
        int soundLength;
    };
    const Case cases[] = { { "a 220 Hz pluck", 480000, 220.0f, 480000 },
                           { "a 35 Hz pluck", 300007, 35.0f, 300007 },
                           { "a pluck ending mid-block", 200000, 220.0f, 61234 },
                           { "a short pluck", 5000, 440.0f, 5000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Random random (3);
        std::vector<float> x ((size_t) c.length, 0.0f);
        for (int i = 0; i < c.soundLength; ++i)
        {
            const double t = i / 48000.0;
            double v = 0.02 * (random.nextDouble() - 0.5);
            for (int h = 1; h <= 12; ++h)
                v += std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * h * t) / h;
            x[(size_t) i] = (float) (0.3 * v * std::exp (-0.3 * t));
        }
        const float peak = ImportAnalysis::peakMagnitude (x.data(), c.length);
        float score = -1.0f;
        int next = -1;
        ImportAnalysis::scoreSection (x.data(), c.length, 48000.0f, 0.04f * peak, 0.02f * peak, score, next);
        const float expected = scoreInOneRun (x, 48000.0f, 0.02f * peak);
        EXPECT_EQ (std::memcmp (&score, &expected, sizeof score), 0) << score << " " << expected;
    }
}

TEST (ImportAnalysisTest, PeakMagnitudeWhereverThePeakLies)
{
    for (int length : { 1, 7, 8, 9, 16, 1001 })
        for (int at : { 0, length / 2, length - 1 })
        {
            SCOPED_TRACE (testing::Message() << length << " at " << at);
            std::vector<float> x ((size_t) length, 0.25f);
            x[(size_t) at] = -0.75f;
            EXPECT_EQ (ImportAnalysis::peakMagnitude (x.data(), length), 0.75f);
        }
    EXPECT_EQ (ImportAnalysis::peakMagnitude (nullptr, 0), 0.0f);

    std::vector<float> withNaN (20, 0.125f);
    withNaN[2] = 0.5f;
    withNaN[5] = std::numeric_limits<float>::quiet_NaN();   // passed over, wherever it lies
    withNaN[17] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (ImportAnalysis::peakMagnitude (withNaN.data(), (int) withNaN.size()), 0.5f);
}
