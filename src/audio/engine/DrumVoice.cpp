#include "audio/engine/DrumVoice.h"

#include "audio/engine/DrumDecay.h"
#include "audio/engine/EngineMath.h"

namespace
{
    using namespace DrumParam;
}

int32_t DrumVoice::noteOn (int v, float frequency) noexcept
{
    const DrumVoicePatch& p = *patch;
    carrierPhase = 1 << 30;
    modulatorPhase = 0;
    modulationDepth = -(p[DrumParam::modulationDepth] * 256
                        + ((p[modulationVelocityDepth] * ((2 * v - 256) * p[DrumParam::modulationDepth])) >> 8));
    const int32_t A = DrumDecay::startAmplitude (v, p[ampVelocity]);
    amplitude = A;
    startAmplitude = (uint16_t) ((uint32_t) A >> 16);
    decayRate = (int16_t) DrumDecay::F (p[decayHold]);
    snapLevel = (int16_t) (((A >> 9) * p[DrumParam::snapLevel]) >> 16);
    const int counter = 5 - p[snapColor];
    snapCounter = (uint8_t) (counter > 0 ? counter : 1);
    const float P = frequency * 4294967296.0f / 48000.0f;
    const float q = 1.0f + (float) p.s (bendDepth) * 0.006f;
    const float bent = P * q * q * q * q;
    startPitchIncrement = pitchIncrement = (int32_t) (uint32_t) (int64_t) (bent < 9.0e18f ? bent : 0.0f);
    targetIncrement = (int32_t) (uint32_t) (int64_t) P;
    bendRate = (int16_t) (DrumDecay::F0 (p[bendTime]) + (p[drumMode] == 1 ? 5096 : 96));
    flamCount = p[DrumParam::flamCount];
    flamTimer = (uint8_t) ((noise[0] & 1) + flamRate);
    return A;
}

namespace
{
    /** What the vectorisable passes of one block need. */
    struct DrumBlock
    {
        int32_t carrier[32], modulator[32], noiseLevel[32];
        int32_t amplitude, decrement, depth;
    };

    /** The waveform times the falling amplitude. Every value lies within 32
        bits (the bounds of the patch bytes see to it) except two products,
        taken in 64 bits, of which only bits that survive in 32 bits are
        kept: so an unsigned shift gives the same bits as a signed one. A
        product with the 17-bit depth is split at its 16-bit half. */
    template <bool triangle>
    [[gnu::always_inline]] inline void drumShape (const DrumBlock& b, int16_t* __restrict out) noexcept
    {
        using EngineMath::mag;
        const int32_t depthHigh = b.depth >> 16, depthLow = b.depth & 0xFFFF;
        for (int k = 0; k < 32; ++k)
        {
            const int32_t a2 = b.amplitude - (k + 1) * b.decrement;
            int32_t y;
            if constexpr (triangle)
            {
                const int32_t A = (b.amplitude - k * b.decrement) >> 16;
                const int32_t ad = A * depthHigh + ((A * depthLow) >> 16);   // ((a >> 16) x depth) >> 16
                const int32_t u = ad * (b.modulator[k] >> 16);
                const int32_t us = EngineMath::clampValue<int32_t> (u >> 13, -32768, 32767);
                const int32_t tri = mag (b.carrier[k]) - (1 << 30);
                y = ((tri + (tri >> 16) * us) >> 16) * (a2 >> 16);
            }
            else
            {
                int32_t s = mag (b.carrier[k]) - (1 << 30);
                const int64_t cube = 2 * (int64_t) (s < 0 ? -s : s) * s + (1LL << 31);
                s -= (int32_t) (uint32_t) ((uint64_t) cube >> 32);
                const int32_t M = mag (b.modulator[k]) >> 16;
                const int32_t md = M * depthHigh + (int32_t) (((uint32_t) M * (uint32_t) depthLow) >> 16);
                y = ((((s >> 16) * md) + s) >> 16) * (a2 >> 16);
            }
            out[k] = (int16_t) EngineMath::clampValue<int32_t> (y >> 14, -32768, 32767);
        }
    }

    template <bool triangle>
    void drumShapeBaseline (const DrumBlock& b, int16_t* out) noexcept { drumShape<triangle> (b, out); }

#if LUMO2_ENGINE_AVX2
    template <bool triangle>
    __attribute__ ((target ("avx2"))) void drumShapeAvx2 (const DrumBlock& b, int16_t* out) noexcept
    {
        drumShape<triangle> (b, out);
    }
#endif
}

void DrumVoice::process() noexcept
{
    const DrumVoicePatch& p = *patch;
    const int32_t e = (int32_t) ((((int64_t) targetIncrement - pitchIncrement) >> 16) * bendRate >> 7);
    const int32_t fz = p[fuzz];
    const int32_t j = fz * (fz / 2 + 1) * noise[9];
    int32_t m = EngineMath::wrapAdd (EngineMath::wrapAdd (pitchIncrement, e), j);
    pitchIncrement = EngineMath::wrapAdd (pitchIncrement, EngineMath::wrapMul (32, e));
    const int32_t amplitudeAtStart = amplitude;

    // The two phases sample by sample (the modulator's steps are rounded,
    // so it takes a running sum), then the waveform for the whole block.
    DrumBlock b;
    b.amplitude = amplitude;
    b.decrement = ((amplitude >> 16) * decayRate) >> 7;
    b.depth = modulationDepth;
    {
        int64_t o = (int64_t) modulationRatio * m;
        const int64_t oStep = (int64_t) modulationRatio * e;
        int32_t c = carrierPhase, mp = modulatorPhase;
        for (int k = 0; k < 32; ++k)
        {
            c = EngineMath::wrapAdd (c, m);
            mp = EngineMath::wrapAdd (mp, (int32_t) (o >> 8) & ~0xFF);
            b.carrier[k] = c;
            b.modulator[k] = mp;
            m = EngineMath::wrapAdd (m, e);
            o += oStep;
        }
        carrierPhase = c;
        modulatorPhase = mp;
    }
    const bool triangle = p[drumMode] == 1;
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        triangle ? drumShapeAvx2<true> (b, out) : drumShapeAvx2<false> (b, out);
    else
#endif
        triangle ? drumShapeBaseline<true> (b, out) : drumShapeBaseline<false> (b, out);
    const int32_t a = amplitude - 32 * b.decrement;

    // Grit (band noise falling with the amplitude) and the snare rattle;
    // the noise level's top half fits in 17 bits and every sum in 32.
    const int32_t g = p[grit];
    const int64_t dn = (int64_t) g * ((((int64_t) (amplitudeAtStart >> 16)) * decayRate) >> 14);
    const int64_t nv = (int64_t) g * (amplitudeAtStart >> 7);
    for (int k = 0; k < 32; ++k)
        b.noiseLevel[k] = (int32_t) ((nv - (int64_t) (k + 1) * dn) >> 16);
    const int32_t D = -p[ensnare] * 128;
    const int32_t snap = snapCounter > 0 ? snapLevel : 0;
    int16_t* __restrict o = out;
    for (int k = 0; k < 32; ++k)
    {
        const int32_t w = noise[k];
        const int32_t bnd = bandNoise[2 * k];
        const int32_t x = o[k];
        const int32_t add = ((b.noiseLevel[k] * bnd) >> 16) + (((x + ((x * w) >> 15)) * D) >> 16);
        o[k] = snapCounter > 0 ? EngineMath::saturate16 (x + snap + add) : (int16_t) (x + add);
    }
    if (snapCounter > 0)
        --snapCounter;

    amplitude = a < 65535 ? 0 : a;
    if (flamCount > 0 && --flamTimer == 0)
    {
        amplitude = (int32_t) ((uint32_t) startAmplitude << 16);
        pitchIncrement = startPitchIncrement;
        flamTimer = (uint8_t) ((noise[0] & 7) + flamRate);
        --flamCount;
    }
}
