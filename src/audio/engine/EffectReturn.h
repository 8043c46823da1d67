#pragma once

#include "audio/engine/EngineMath.h"
#include "audio/engine/MixPrimitives.h"

#include <cstdint>

/** Brings a 16-sample effect output back to 48 kHz and adds it into the main
    mix, with its return gain ramped across the block. */
struct EffectReturn
{
    int16_t previousGain = 0;
    int16_t last[2] = { 0, 0 };

    /** The reverb's gain law (r x (r/2 + 1)) >> 4 and the delay's, twice as loud, >> 3. */
    static int16_t reverbGain (int level) noexcept { return (int16_t) ((level * (level / 2 + 1)) >> 4); }
    static int16_t delayGain (int level) noexcept { return (int16_t) ((level * (level / 2 + 1)) >> 3); }

    /** Adds left and right outputs into the two sides (right null: left goes to both). */
    void add (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept;
    /** add() in plain scalar code: the reference the kernel tests hold the
        vector copies to. */
    void addReference (StereoBlock32& mix, const int16_t* left, const int16_t* right, int16_t gain) noexcept;

    /** stereo.add (mix, left, right, stereoGain) and then mono.add (mix, m,
        nullptr, monoGain), in one pass over the mix. */
    static void addStereoAndMono (StereoBlock32& mix, EffectReturn& stereo, const int16_t* left, const int16_t* right,
                                  int16_t stereoGain, EffectReturn& mono, const int16_t* m, int16_t monoGain) noexcept;

private:
    /** addStereoAndMono itself, compiled once for SSE2 and once in AVX2's
        three-operand encoding, which needs fewer copies and loads. */
    static void mixStereoAndMono (StereoBlock32& mix, EffectReturn& stereo, const int16_t* left, const int16_t* right,
                                  int16_t stereoGain, EffectReturn& mono, const int16_t* m, int16_t monoGain) noexcept;
#if LUMO2_ENGINE_AVX2
    static void mixStereoAndMonoAvx2 (StereoBlock32& mix, EffectReturn& stereo, const int16_t* left,
                                      const int16_t* right, int16_t stereoGain, EffectReturn& mono, const int16_t* m,
                                      int16_t monoGain) noexcept;
#endif
    /** Both sides upsampled and the block's ramped gains; returns the right
        side's row (right null: the left one); plain upsamples in scalar code. */
    template <bool plain>
    const int16_t* begin (const int16_t* left, const int16_t* right, int16_t gain, int16_t (&up)[2][32],
                          int16_t* gains) noexcept;
};
