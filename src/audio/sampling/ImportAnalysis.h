#pragma once

/** Level and section analysis of mono samples for sample import. */
namespace ImportAnalysis
{
    /** The one-pole decay coefficient k(f) = ((a^4 - a^2) x 1.74 + a) x 5.6, a = min(0.5, f / rate). */
    float envelopeCoefficient (float frequency, float rate) noexcept;

    /** The peak of the buffer and the floor of its decaying envelope. */
    void findMinAndMaxLevels (const float* samples, int count, float rate, float& minLevel, float& maxLevel) noexcept;

    /** Where an audible section ends (the result), its energy around 2500 Hz
        (score) and where the next one begins (nextStart). */
    int scoreSection (const float* samples, int count, float rate, float onsetThreshold, float quietThreshold,
                      float& score, int& nextStart) noexcept;
}
