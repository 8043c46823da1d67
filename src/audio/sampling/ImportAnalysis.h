#pragma once

/** Level and section analysis of mono samples for sample import. */
namespace ImportAnalysis
{
/** The one-pole decay coefficient k(f) = ((a^4 - a^2) x 1.74 + a) x 5.6, a = min(0.5, f / rate). */
float envelopeCoefficient (float frequency, float rate) noexcept;

/** The peak of the buffer and the floor of its decaying envelope. */
void findMinAndMaxLevels (const float* samples, int count, float rate, float& minLevel, float& maxLevel) noexcept;

/** y = x - s; s += c y, from s = 0: a one-pole high-pass in place. */
void highPass (float* samples, int count, float coefficient) noexcept;

/** highPass and then findMinAndMaxLevels of its output, with the same
        results, in one pass: the filter's and the envelope's chains of
        dependent steps then run side by side. */
void highPassAndFindLevels (float* samples, int count, float coefficient, float rate, float& minLevel,
                            float& maxLevel) noexcept;

/** highPass of count samples from samples into out (not overlapping
        them), with the same results bit for bit. A long run is cut into
        pieces filtered side by side, each started early enough to settle
        onto the running filter before its own first sample; a piece whose
        state does not match the one before it exactly there is filtered
        again from that state, so that every result equals one run's. */
void highPass (const float* samples, float* out, int count, float coefficient) noexcept;

/** highPassAndFindLevels from samples into out (not overlapping them),
        cut into pieces like the highPass above, with the same results bit
        for bit. */
void highPassAndFindLevels (const float* samples, float* out, int count, float coefficient, float rate, float& minLevel,
                            float& maxLevel) noexcept;

/** The two highPass()es above and highPassAndFindLevels() from samples
        into out as plain scalar code, one sample after the other, and the
        level search as findMinAndMaxLevels() of the filter's output: the
        pieced and the one-pass forms hold to these. */
void highPassReference (const float* samples, float* out, int count, float coefficient) noexcept;
void highPassAndFindLevelsReference (const float* samples, float* out, int count, float coefficient, float rate,
                                     float& minLevel, float& maxLevel) noexcept;

/** The largest magnitude of count samples; one that is not a number is
        passed over. */
float peakMagnitude (const float* samples, int count) noexcept;

/** peakMagnitude() as plain scalar code: the vector loop holds to it,
        and it takes the samples left after it. */
float peakMagnitudeReference (const float* samples, int count) noexcept;

/** Where an audible section ends (the result), its energy around 2500 Hz
        (score) and where the next one begins (nextStart). */
int scoreSection (const float* samples, int count, float rate, float onsetThreshold, float quietThreshold, float& score,
                  int& nextStart) noexcept;
} // namespace ImportAnalysis
