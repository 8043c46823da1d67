/*
 * Picks the part of a sound worth keeping and scales it to full level. findSections splits the
 * samples into scored sections and adjusts each score by its neighbours, selectRange turns the
 * scores into one continuous range, and applyRange normalises that range in place. Both crop
 * overloads run these three in that order; they differ only in whether the floor and peak levels
 * are measured here or passed in.
 */
#include "audio/sampling/SampleAutoCrop.h"

#include "audio/sampling/ImportAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The start of the sound whose first loud sample is i: the quietest
        sample of its lead-in, walking back at most 99 samples (never to 0)
        while the level keeps falling. */
int leadInStart (const float* x, int i)
{
    int start = i;
    float lowest = std::fabs (x[i]);
    // For i = 500 this visits 499 down to 401; for i = 50 it stops at 1.
    for (int k = i - 1; k > i - std::min (i, 100); --k)
    {
        const float a = std::fabs (x[k]);
        // A rise of up to 20 percent from one sample to the next is tolerated, so a small ripple
        // does not end the walk; only a new lowest level moves the start.
        if (a > 1.2f * std::fabs (x[k + 1]))
            break;
        if (a < lowest)
        {
            lowest = a;
            start = k;
        }
    }
    return start;
}

/** What a section gains or loses from one neighbour: a strong neighbour
        close by pulls it in, a strong neighbour far away pushes it out. */
float neighbourContribution (float own, float neighbour, int gapSamples, float rate)
{
    // Only a neighbour at least as strong has a say, so the strongest section is never changed by
    // weaker ones.
    if (own > neighbour)
        return 0.0f;
    // The gap is in seconds. Overlapping sections give a negative gap, which counts as 0 and earns
    // the full pull of 0.8 times the neighbour's score.
    const float g = (float) std::max (0, gapSamples) / rate;
    if (g < 0.2f)
        return (0.2f - g) * neighbour * 4.0f;
    // With a neighbour of 10 at 1 s the loss is 0.6 * 10 * 0.5 = 3, and one neighbour never takes
    // more than the section's own score. Between 0.2 and 0.4 s nothing changes.
    if (g > 0.4f)
        return -std::min (own, (g - 0.4f) * neighbour * 0.5f);
    return 0.0f;
}
} // namespace

std::vector<SampleAutoCrop::AudibleSection> SampleAutoCrop::findSections (const float* x, int n, float rate)
{
    if (n <= 0 || ! (rate > 0.0f))
        return {};
    float floor = 0.0f, peak = 0.0f;
    ImportAnalysis::findMinAndMaxLevels (x, n, rate, floor, peak);
    return findSections (x, n, rate, floor, peak);
}

std::vector<SampleAutoCrop::AudibleSection> SampleAutoCrop::findSections (const float* x, int n, float rate,
                                                                          float floor, float peak)
{
    std::vector<AudibleSection> sections;
    if (n <= 0 || ! (rate > 0.0f) || ! (peak > 0.0f) || ! std::isfinite (peak))
        return sections;
    // The cap keeps a noisy recording from raising the onset too far: with a peak of 1 the onset
    // lies between 0.04 and 0.075, above the quiet level of 0.02 in either case.
    floor = std::min (floor, 0.025f * peak);
    const float onset = std::max (3.0f * floor, 0.04f * peak);
    const float quiet = 0.02f * peak;

    int i = 0;
    while (i < n && std::fabs (x[i]) < onset)
        ++i;
    int pos = i < n ? leadInStart (x, i) : n;

    do
    {
        float score = 0.0f;
        int next = 0;
        const int end = ImportAnalysis::scoreSection (x + pos, n - pos, rate, onset, quiet, score, next);
        sections.push_back ({ pos, pos + end, score });
        // A following sound may begin where this one's search began; step on
        // regardless, so that the walk always ends.
        pos += std::max (1, next);
    } while (pos < n - 1);

    const int count = (int) sections.size();
    if (count >= 2)
    {
        // Adjustments are collected first and added afterwards, so every section is weighed
        // against unadjusted scores and the order of the loop does not matter.
        std::vector<float> adjustment ((size_t) count, 0.0f);
        for (int s = 0; s < count; ++s)
        {
            const auto& own = sections[(size_t) s];
            if (s + 1 < count)
            {
                const auto& right = sections[(size_t) s + 1];
                adjustment[(size_t) s] += neighbourContribution (own.score, right.score, right.start - own.end, rate);
            }
            if (s > 0)
            {
                const auto& left = sections[(size_t) s - 1];
                adjustment[(size_t) s] += neighbourContribution (own.score, left.score, own.start - left.end, rate);
            }
        }
        for (int s = 0; s < count; ++s)
            sections[(size_t) s].score += adjustment[(size_t) s];
    }
    return sections;
}

SampleAutoCrop::Range SampleAutoCrop::selectRange (const std::vector<AudibleSection>& sections)
{
    if (sections.empty())
        return {};
    if (sections.size() == 1)
        return { sections[0].start, sections[0].end - sections[0].start };

    float highest = sections[0].score, lowest = sections[0].score;
    for (const auto& s : sections)
    {
        highest = std::max (highest, s.score);
        lowest = std::min (lowest, s.score);
    }
    // Scores of 10 and 8 give a threshold of 8.8, above 7, so the sections are alike and all are
    // kept. Scores of 10 and 2 give 5.2, and only the sections above that count.
    const float threshold = lowest + 0.4f * (highest - lowest);
    if (threshold > 0.7f * highest)
        return { sections.front().start, sections.back().end - sections.front().start };

    int first = -1, last = -1;
    // Weak sections between the first and last strong one stay in the range, since the result is
    // one unbroken piece. The comparison is strict, so scores that are all 0 select nothing.
    for (int s = 0; s < (int) sections.size(); ++s)
        if (sections[(size_t) s].score > threshold)
        {
            if (first < 0)
                first = s;
            last = s;
        }
    if (first < 0)
        return {};
    return { sections[(size_t) first].start, sections[(size_t) last].end - sections[(size_t) first].start };
}

bool SampleAutoCrop::crop (float* x, int n, float rate, Range& range)
{
    return applyRange (x, selectRange (findSections (x, n, rate)), range);
}

bool SampleAutoCrop::crop (float* x, int n, float rate, float floor, float peak, Range& range)
{
    return applyRange (x, selectRange (findSections (x, n, rate, floor, peak)), range);
}

bool SampleAutoCrop::applyRange (float* x, Range r, Range& range)
{
    if (r.length <= 0)
        return false;
    // The peak is taken within the range alone, so a louder click outside it does not hold the
    // level down. A peak of 0.25 gives a gain of 4; samples outside the range keep their values.
    const float peak = ImportAnalysis::peakMagnitude (x + r.start, r.length);
    if (! (peak > 0.0f) || ! std::isfinite (peak))
        return false;
    const float gain = 1.0f / peak;
    if (gain != 1.0f)
        for (int i = r.start; i < r.start + r.length; ++i)
            x[i] *= gain;
    // Written only on success, so the caller's range is untouched when the result is false.
    range = r;
    return true;
}
