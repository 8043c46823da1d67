#pragma once

#include <vector>

/** Finds the audible part of an imported sound: scores the sections between
    its silences, weighs each against its neighbours, keeps the strong ones
    and normalises the kept range to full scale. */
class SampleAutoCrop
{
public:
    struct AudibleSection
    {
        int start = 0;      // first sample of the section
        int end = 0;        // first sample after its audible end
        float score = 0.0f; // energy around 2500 Hz, adjusted by the neighbours
    };

    /** The cropped range [start, start + length). */
    struct Range
    {
        int start = 0;
        int length = 0;
    };

    /** The sections of n samples at rate, from the first onset on, with their
        scores adjusted by their neighbours; empty when the sound is silent or
        its peak is not finite. */
    static std::vector<AudibleSection> findSections (const float* samples, int n, float rate);

    /** The same, given the floor and peak levels of the samples
        (ImportAnalysis::findMinAndMaxLevels). */
    static std::vector<AudibleSection> findSections (const float* samples, int n, float rate, float floor, float peak);

    /** The range the adjusted sections select; length 0 when none does. */
    static Range selectRange (const std::vector<AudibleSection>& sections);

    /** Finds the range of the n samples and scales it so that its peak
        magnitude is 1. False (nothing changed) when there is no audible
        range. */
    static bool crop (float* samples, int n, float rate, Range& range);

    /** The same, given the floor and peak levels of the samples. */
    static bool crop (float* samples, int n, float rate, float floor, float peak, Range& range);

private:
    /** Normalises the range r of the samples into range; false without one. */
    static bool applyRange (float* samples, Range r, Range& range);
};
