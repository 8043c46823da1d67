/*
 * Turns a sound into one pitch by letting overlapping spectra vote. For each spectrum detect calls
 * findPeaks, passes the peaks to findFundamental and converts the resulting bin to Hz. The peaks
 * must stay in ascending order of position, because the harmonic search looks only upwards and
 * stops early. The window and magnitude buffers are members reused by every call, so one detector
 * must not run on two threads at once.
 */
#include "audio/sampling/SamplePitchDetector.h"

#include "audio/sampling/ImportAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int firstBin = 5, lastBin = 3413;
constexpr float harmonicTolerance = 0.0029f;
constexpr float trackTolerance = 1.0296f;

bool near (float value, float target, float multiple)
{
    return std::fabs (value - target) <= harmonicTolerance * multiple;
}
} // namespace

SamplePitchDetector::SamplePitchDetector() : window ((size_t) fftSize), magnitudes ((size_t) fftSize)
{
    // A squared sine over half a period, which is a Hann window: the step is pi / 16384, so the
    // phase runs from 0 to just under pi.
    float phi = 0.0f;
    for (auto& w : window)
    {
        const float s = std::sin (phi);
        w = s * s;
        phi += 0.0001917476f;
    }
}

std::vector<SamplePitchDetector::SpectralPeak> SamplePitchDetector::findPeaks (const float* m)
{
    // Magnitudes are never negative: the largest is the largest magnitude.
    const float threshold = ImportAnalysis::peakMagnitude (m + firstBin, lastBin + 1 - firstBin) * 0.01f;

    std::vector<SpectralPeak> peaks;
    for (int k = firstBin + 1; k < lastBin; ++k)
    {
        const float a = m[k - 1], b = m[k], c = m[k + 1];
        // Strict on the left and not on the right, so two equal top bins give one peak, at the
        // first of them.
        if (! (b > threshold && b > a && b >= c))
            continue;
        SpectralPeak peak;
        // The parabola through the three bins; flat on top (b == c, the
        // curvature lost to rounding) it peaks half-way between them.
        const float curvature = a + c - 2.0f * b;
        // For magnitudes 1, 3, 2 the curvature is -3 and the position k + 0.5 - 0.333, a little
        // above bin k, towards the larger neighbour.
        peak.position = (float) k + 0.5f + (curvature < 0.0f ? (b - c) / curvature : 0.0f);
        const float f = peak.position * binWidth;
        // Above 5000 Hz the distance counts double, so 6000 Hz is rated like 7000. The weight
        // falls with the logarithmic distance from about 2000 Hz, gains a bonus at low
        // frequencies, and is held at zero so that no peak can count against a candidate.
        const float heard = f < 5000.0f ? f : 2.0f * f - 5000.0f;
        const float v = std::log (heard) - 7.6f;
        const float w = f <= 15000.0f ? 1.0f - f / 15000.0f : 0.0f;
        peak.weight = std::max (0.0f, 24.0f - v * v + 26.0f * w * w) * (a + b + c);
        peaks.push_back (peak);
        ++k; // the next bin cannot be a peak
    }
    return peaks;
}

// Tries each peak as the fundamental and keeps the candidate whose harmonics gather the most
// weight. The result is the weighted mean of position / harmonic, so the upper harmonics refine
// the base peak's own position.
void SamplePitchDetector::findFundamental (const std::vector<SpectralPeak>& peaks, float& fundamental, float& clarity)
{
    fundamental = -1.0f;
    float best = 0.0f;
    for (size_t q = 0; q < peaks.size(); ++q)
    {
        const float base = peaks[q].position;
        float S = base * peaks[q].weight, W = peaks[q].weight;
        for (size_t h = q + 1; h < peaks.size(); ++h)
        {
            const float position = peaks[h].position;
            const int harmonic = (int) (position / base + 0.5f);
            if (! near (position, (float) harmonic * base, (float) harmonic * base))
                continue;
            // Positions ascend, so all later peaks would be higher harmonics still.
            if (harmonic > 16)
                break;
            if (harmonic < 1)
                continue;
            // Each harmonic number takes off 4 %: the second counts 0.92 of its weight, the
            // sixteenth 0.36.
            const float hw = peaks[h].weight * (1.0f - 0.04f * (float) harmonic);
            S += position / (float) harmonic * hw;
            W += hw;
        }
        if (W > best)
        {
            best = W;
            fundamental = S / W;
        }
    }

    // Sums the peaks that the winner fails to explain, either as multiples or as subharmonics.
    // With a fundamental of 100, a peak at 50 is excused and one at 150 counts. The small start
    // value keeps the division defined when every peak fits.
    float D = 0.0001f;
    if (fundamental > 0.0f)
        for (const auto& p : peaks)
        {
            if (p.position > 8.0f * fundamental)
                continue;
            const int sub = (int) (fundamental / p.position + 0.5f);
            const int multiple = (int) (p.position / fundamental + 0.5f);
            const bool isSub = near (fundamental, (float) sub * p.position, (float) sub * p.position);
            const bool isMultiple = near (p.position, (float) multiple * fundamental, (float) multiple * fundamental);
            if (! isSub && ! isMultiple)
                D += p.weight;
        }
    clarity = best / D;
}

float SamplePitchDetector::detect (const float* x, int length)
{
    std::vector<PitchTrack> tracks;
    // A sound shorter than one spectrum still gets one. Otherwise only whole spectra are taken:
    // 20000 samples give a single one, and the last 3616 samples are not looked at.
    const int lastOffset = std::max (length, fftSize) - fftSize;
    for (int offset = 0; offset <= lastOffset; offset += hopSize)
    {
        fft.magnitudes (x + offset, window.data(), magnitudes.data(), lastBin + 2);

        float fundamental = -1.0f, clarity = 0.0f;
        findFundamental (findPeaks (magnitudes.data()), fundamental, clarity);
        if (fundamental <= 0.0f)
            continue; // a spectrum without peaks says nothing about the pitch
        const float F = fundamental * binWidth;
        bool matched = false;
        for (auto& t : tracks)
            if (F <= t.frequency * trackTolerance && t.frequency <= F * trackTolerance)
            {
                t.weightedSum += F * clarity;
                t.totalClarity += clarity;
                t.frequency = t.weightedSum / t.totalClarity;
                ++t.frameCount;
                matched = true;
            }
        if (! matched)
            tracks.push_back ({ F, F * clarity, clarity, 1 });
    }

    float pitch = -1.0f, clearest = 0.0f;
    // Clarity is summed over a track, so a pitch held for many spectra can beat one that is very
    // clear only once. On a tie the earlier track stays.
    for (const auto& t : tracks)
        if (t.totalClarity > clearest)
        {
            clearest = t.totalClarity;
            pitch = t.frequency;
        }
    return pitch;
}
