/*
 * Checks pitch detection from both ends: whole tones of known frequency go through the detector,
 * and hand-made lists of peaks go straight to the step that picks the fundamental. The magnitude
 * transform is compared with JUCE's own FFT and, in its windowed form, with samples scaled
 * beforehand.
 */
#include "audio/sampling/SamplePitchDetector.h"

#include "support/SamplingTestSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace SamplingTestSupport;

TEST (SamplePitchDetectorTest, SyntheticTonesWithinAQuarterOfASemitone)
{
    struct Case
    {
        float frequency;
        std::initializer_list<float> partials;
        float seconds;
    };
    // The partials are the strengths of the harmonics, counted from the fundamental. In the weak
    // case the second harmonic is five times as strong as the first, so picking the strongest peak
    // would give 880 Hz.
    const Case cases[] = {
        { 55.0f, { 1.0f, 0.5f, 0.3f }, 1.0f },
        { 110.0f, { 1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.12f }, 1.0f }, // saw-like
        { 261.63f, { 1.0f }, 0.2f },                                               // shorter than one spectrum
        { 440.0f, { 1.0f }, 1.0f },
        { 440.0f, { 0.2f, 1.0f, 0.8f, 0.6f }, 1.0f }, // weak fundamental
        { 1000.0f, { 1.0f, 0.3f }, 1.0f },
        { 3520.0f, { 1.0f }, 0.5f },
        { 7040.0f, { 1.0f }, 0.5f },
    };
    // One detector serves all cases, so anything it kept from an earlier tone would show up in a
    // later one.
    SamplePitchDetector detector;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        auto x = tone (c.frequency, c.seconds, 48000.0f, c.partials);
        const int length = (int) x.size();
        // The buffer is filled up with zeros to at least one full spectrum, while detect is told
        // the length from before the padding.
        x.resize ((size_t) std::max (length, SamplePitchDetector::fftSize), 0.0f);
        const float pitch = detector.detect (x.data(), length);
        // A quarter of a semitone: well inside the note a pitch maps to.
        EXPECT_NEAR (std::log2 (pitch / c.frequency) * 12.0f, 0.0f, 0.25f) << pitch;
    }
}

TEST (SamplePitchDetectorTest, NoPeakNoPitch)
{
    std::vector<float> x ((size_t) SamplePitchDetector::fftSize, 0.0f);
    SamplePitchDetector detector;
    EXPECT_EQ (detector.detect (x.data(), (int) x.size()), -1.0f);

    std::vector<SamplePitchDetector::SpectralPeak> none;
    // Both start at values other than the expected ones, which proves that findFundamental writes
    // them even for an empty list.
    float fundamental = 0.0f, clarity = 1.0f;
    SamplePitchDetector::findFundamental (none, fundamental, clarity);
    EXPECT_EQ (fundamental, -1.0f);
    EXPECT_EQ (clarity, 0.0f);
}

TEST (SamplePitchDetectorTest, HarmonicsVoteForTheirFundamental)
{
    // Peaks at 100, 200, 300 and 400 bins: the lowest explains them all;
    // an unrelated peak lowers the clarity but not the choice.
    std::vector<SamplePitchDetector::SpectralPeak> peaks {
        { 100.0f, 1.0f }, { 200.0f, 1.0f }, { 300.0f, 1.0f }, { 400.0f, 1.0f }
    };
    float fundamental = 0.0f, clear = 0.0f, muddy = 0.0f;
    SamplePitchDetector::findFundamental (peaks, fundamental, clear);
    EXPECT_FLOAT_EQ (fundamental, 100.0f);
    // Inserted at the second place to keep the peaks in ascending order. 147 is no multiple of
    // 100, so it does not support the fundamental.
    peaks.insert (peaks.begin() + 1, { 147.0f, 1.0f });
    SamplePitchDetector::findFundamental (peaks, fundamental, muddy);
    EXPECT_FLOAT_EQ (fundamental, 100.0f);
    EXPECT_GT (clear, 1000.0f * muddy);
}

TEST (RealFftTest, MagnitudesMatchTheFrameworkTransform)
{
    constexpr int order = SamplePitchDetector::fftOrder, n = 1 << order, bins = 3500;
    juce::Random random (7);
    std::vector<float> noise ((size_t) n);
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;
    auto chord = tone (261.63f, (float) n / 48000.0f, 48000.0f, { 1.0f, 0.5f, 0.25f });
    chord.resize ((size_t) n, 0.0f);

    RealFft ours (order);
    juce::dsp::FFT theirs (order);
    for (const auto* input : { &noise, &chord })
    {
        // JUCE transforms in place and needs room for 2n floats; afterwards bin k has its real
        // part at 2k and its imaginary part at 2k + 1.
        std::vector<float> expected ((size_t) n * 2), got ((size_t) bins);
        std::copy (input->begin(), input->end(), expected.begin());
        theirs.performRealOnlyForwardTransform (expected.data(), false);
        ours.magnitudes (input->data(), got.data(), bins);
        float largest = 0.0f, worst = 0.0f;
        for (int k = 0; k < bins; ++k)
        {
            const float m = std::hypot (expected[(size_t) (2 * k)], expected[(size_t) (2 * k + 1)]);
            largest = std::max (largest, m);
            worst = std::max (worst, std::fabs (m - got[(size_t) k]));
        }
        // The error is measured against the largest magnitude, because the chord leaves many bins
        // nearly empty and rounding alone would look huge relative to those.
        EXPECT_LT (worst, 2.0e-5f * largest);
    }
}

TEST (RealFftTest, WindowedMagnitudesAreThoseOfTheScaledSamples)
{
    constexpr int n = SamplePitchDetector::fftSize, bins = 3415;
    juce::Random random (9);
    std::vector<float> x ((size_t) n), window ((size_t) n), scaled ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        x[(size_t) k] = random.nextFloat() * 2.0f - 1.0f;
        window[(size_t) k] = random.nextFloat();
        scaled[(size_t) k] = x[(size_t) k] * window[(size_t) k];
    }
    RealFft fft (SamplePitchDetector::fftOrder);
    std::vector<float> windowed ((size_t) bins), plain ((size_t) bins);
    fft.magnitudes (x.data(), window.data(), windowed.data(), bins);
    fft.magnitudes (scaled.data(), plain.data(), bins);
    // Exact equality holds only while the transform multiplies each sample by its window value
    // first, as the loop above does.
    EXPECT_EQ (windowed, plain);
}
