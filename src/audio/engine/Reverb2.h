#pragma once

#include "audio/engine/ReverbAllPass.h"
#include "audio/engine/ReverbGrain.h"

#include <cstdint>

/** The stereo send reverb at 24 kHz: a 4096-sample ring with damped feedback,
    read by three wandering grains, two of which feed per-channel all-pass
    diffusers. Silent until its ring has been filled once after a clear. */
struct Reverb2
{
    static constexpr int ringSize = 4096;

    ReverbGrain grains[3];
    ReverbAllPass<2> allPasses[2];
    int16_t ring[ringSize + 16] = {}; // the last 16 copy the first 16 (see ReverbGrain)
    int32_t accumulators[3][16] = {};
    int32_t Z = 0;
    uint16_t writeIndex = 0;
    int16_t damping = 3800;
    int16_t time = 500;
    uint8_t clearing = 1;

    Reverb2() noexcept;
    void clear() noexcept;
    /** Time and damping from the mixer's reverb bytes. */
    void setPatch (int timeByte, int dampingByte) noexcept;
    /** One 16-sample block; noiseRow0 gives the grains their random hops. */
    void process (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16],
                  int16_t (&right)[16]) noexcept;
    /** process() with the ring's feedback one sample after the other in
        plain scalar code: the reference the kernel tests hold the vector
        copies to. */
    void processReference (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16],
                           int16_t (&right)[16]) noexcept;

private:
    /** process() itself, compiled once for SSE2 and once in AVX2's
        three-operand encoding, which needs fewer copies and loads; plain is
        the scalar copy of the feedback. */
    template <bool plain>
    void render (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16], int16_t (&right)[16]) noexcept;
#if LUMO2_ENGINE_AVX2
    void renderAvx2 (const int16_t (&in)[16], const int16_t* noiseRow0, int16_t (&left)[16],
                     int16_t (&right)[16]) noexcept;
#endif
};
