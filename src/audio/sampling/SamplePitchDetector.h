#pragma once

#include "audio/sampling/RealFft.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Estimates the fundamental frequency of a cropped sound, as it will sound
    on the 48 kHz engine: windowed 16384-point spectra every 8192 samples,
    harmonic peak matching per spectrum, and clarity-weighted tracks across
    spectra; the clearest track gives the pitch. */
class SamplePitchDetector
{
public:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = fftSize / 2;
    /** Hz per spectrum bin at 48000 frames per second. */
    static constexpr float binWidth = 48000.0f / (float) fftSize;

    struct SpectralPeak
    {
        float position = 0.0f; // fractional bin
        float weight = 0.0f;
    };

    struct PitchTrack
    {
        float frequency = 0.0f;
        float weightedSum = 0.0f;
        float totalClarity = 0.0f;
        int frameCount = 0;
    };

    SamplePitchDetector();

    /** The pitch in Hz of length samples; the fftSize samples from the first
        must all be readable (zero-filled past the sound). -1 when no
        spectrum has a peak. */
    float detect (const float* samples, int length);

    /** The peaks of one spectrum's magnitudes (bins 0..fftSize/4 at least),
        weighted for how likely each is to be heard as the pitch. */
    static std::vector<SpectralPeak> findPeaks (const float* magnitudes);

    /** The fundamental (in bins) the peaks best explain as harmonics, and the
        clarity of that explanation; fundamental -1 and clarity 0 without peaks. */
    static void findFundamental (const std::vector<SpectralPeak>& peaks, float& fundamental, float& clarity);

private:
    RealFft fft { fftOrder };
    std::vector<float> window, magnitudes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePitchDetector)
};
