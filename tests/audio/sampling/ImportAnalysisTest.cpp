#include "audio/sampling/ImportAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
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
