#include "audio/engine/DrumVoice.h"

#include "audio/engine/DrumDecay.h"
#include "audio/engine/EngineMath.h"

#if LUMO2_ENGINE_AVX2
    #include <immintrin.h>
#endif

namespace
{
using namespace DrumParam;
}

int32_t DrumVoice::noteOn (int v, float frequency) noexcept
{
    const DrumVoicePatch& p = *patch;
    carrierPhase = 1 << 30;
    modulatorPhase = 0;
    modulationDepth = -(p[DrumParam::modulationDepth] * 256 +
                        ((p[modulationVelocityDepth] * ((2 * v - 256) * p[DrumParam::modulationDepth])) >> 8));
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
            const int32_t ad = A * depthHigh + ((A * depthLow) >> 16); // ((a >> 16) x depth) >> 16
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
void drumShapeBaseline (const DrumBlock& b, int16_t* out) noexcept
{
    drumShape<triangle> (b, out);
}

/** The grit (band noise at the noise level) and the snare rattle added
        to the waveform, with the snap offset and saturation while snapping. */
[[gnu::always_inline]] inline void addNoise (int16_t* __restrict o, const int16_t* noise, const int16_t* bandNoise,
                                             const int32_t* noiseLevel, int32_t D, int32_t snap, bool snapping) noexcept
{
    for (int k = 0; k < 32; ++k)
    {
        const int32_t w = noise[k];
        const int32_t bnd = bandNoise[2 * k];
        const int32_t x = o[k];
        const int32_t add = ((noiseLevel[k] * bnd) >> 16) + (((x + ((x * w) >> 15)) * D) >> 16);
        o[k] = snapping ? EngineMath::saturate16 (x + snap + add) : (int16_t) (x + add);
    }
}

#if LUMO2_ENGINE_AVX2
template <bool triangle>
__attribute__ ((target ("avx2"))) void drumShapeAvx2 (const DrumBlock& b, int16_t* out) noexcept
{
    drumShape<triangle> (b, out);
}

/** drumShape's cubic waveform eight samples at a time. The cube's 64-bit
        products come from the even and the odd lanes; bits 31 to 62 of
        |s| s + 2^30 are bits 32 to 63 of twice it. A pack saturates as the
        final clamp does. */
__attribute__ ((target ("avx2"))) void drumShapeCubeAvx2 (const DrumBlock& b, int16_t* out) noexcept
{
    const __m256i depthHigh = _mm256_set1_epi32 (b.depth >> 16), depthLow = _mm256_set1_epi32 (b.depth & 0xFFFF);
    const __m256i quarter = _mm256_set1_epi32 (1 << 30), roundCube = _mm256_set1_epi64x (1LL << 30);
    __m256i a = _mm256_sub_epi32 (
        _mm256_set1_epi32 (b.amplitude),
        _mm256_mullo_epi32 (_mm256_set1_epi32 (b.decrement), _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8)));
    const __m256i next = _mm256_set1_epi32 (8 * b.decrement);
    for (int k = 0; k < 32; k += 16)
    {
        __m256i y[2];
        for (int h = 0; h < 2; ++h)
        {
            const __m256i c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b.carrier + k + 8 * h));
            __m256i s = _mm256_sub_epi32 (_mm256_xor_si256 (c, _mm256_srai_epi32 (c, 31)), quarter);
            const __m256i absolute = _mm256_abs_epi32 (s);
            const __m256i even = _mm256_srli_epi64 (_mm256_add_epi64 (_mm256_mul_epi32 (absolute, s), roundCube), 31);
            const __m256i odd = _mm256_slli_epi64 (
                _mm256_add_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (absolute, 32), _mm256_srli_epi64 (s, 32)),
                                  roundCube),
                1);
            s = _mm256_sub_epi32 (s, _mm256_blend_epi32 (even, odd, 0xAA));
            const __m256i m = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b.modulator + k + 8 * h));
            const __m256i M = _mm256_srai_epi32 (_mm256_xor_si256 (m, _mm256_srai_epi32 (m, 31)), 16);
            const __m256i md = _mm256_add_epi32 (_mm256_mullo_epi32 (M, depthHigh),
                                                 _mm256_srli_epi32 (_mm256_mullo_epi32 (M, depthLow), 16));
            const __m256i shaped =
                _mm256_srai_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (s, 16), md), s), 16);
            y[h] = _mm256_srai_epi32 (_mm256_mullo_epi32 (shaped, _mm256_srai_epi32 (a, 16)), 14);
            a = _mm256_sub_epi32 (a, next);
        }
        const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (y[0], y[1]), _MM_SHUFFLE (3, 1, 2, 0));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + k), packed);
    }
}

/** addNoise eight samples at a time: every product is within 32 bits, and
        the even words of the band-noise run are its low halves of 32. The
        noise levels (nv - (k + 1) dn) >> 16 come from 64-bit lanes, whose
        bits 16 to 47 they are, whichever way the shift fills. */
__attribute__ ((target ("avx2"))) void addNoiseAvx2 (int16_t* o, const int16_t* noise, const int16_t* bandNoise,
                                                     int64_t nv, int64_t dn, int32_t D, int32_t snap,
                                                     bool snapping) noexcept
{
    const __m256i d = _mm256_set1_epi32 (D), s = _mm256_set1_epi32 (snapping ? snap : 0);
    __m256i levelLow = _mm256_setr_epi64x (nv - dn, nv - 2 * dn, nv - 3 * dn, nv - 4 * dn);
    __m256i levelHigh = _mm256_sub_epi64 (levelLow, _mm256_set1_epi64x (4 * dn));
    const __m256i levelNext = _mm256_set1_epi64x (8 * dn);
    const __m256i evenWords = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i level =
            _mm256_blend_epi32 (_mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (levelLow, 16), evenWords),
                                _mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (levelHigh, 16), evenWords), 0xF0);
        levelLow = _mm256_sub_epi64 (levelLow, levelNext);
        levelHigh = _mm256_sub_epi64 (levelHigh, levelNext);
        const __m256i w = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + k)));
        const __m256i x = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (o + k)));
        const __m256i band = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bandNoise + 2 * k));
        const __m256i bnd = _mm256_srai_epi32 (_mm256_slli_epi32 (band, 16), 16);
        const __m256i grit = _mm256_srai_epi32 (_mm256_mullo_epi32 (level, bnd), 16);
        const __m256i rattle = _mm256_srai_epi32 (
            _mm256_mullo_epi32 (_mm256_add_epi32 (x, _mm256_srai_epi32 (_mm256_mullo_epi32 (x, w), 15)), d), 16);
        __m256i y = _mm256_add_epi32 (_mm256_add_epi32 (x, s), _mm256_add_epi32 (grit, rattle));
        if (! snapping)
            y = _mm256_srai_epi32 (_mm256_slli_epi32 (y, 16), 16); // the low half, which the pack keeps
        const __m256i packed = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (y, y), _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (o + k), _mm256_castsi256_si128 (packed));
    }
}

/** The block's phases without the running sums' wait: the carrier at
        sample k has c + (k + 1) m + (k (k + 1) / 2) e (modulo 2^32), the
        modulator the prefix sums of its rounded steps, taken from the 64-bit
        o of each sample (only bits 8 to 39 of it count). */
__attribute__ ((target ("avx2"))) void phasesAvx2 (int32_t c, int32_t mp, int32_t m, int32_t e, int64_t o,
                                                   int64_t oStep, int32_t* carrier, int32_t* modulator) noexcept
{
    __m256i k1 = _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8);
    __m256i triangle = _mm256_setr_epi32 (0, 1, 3, 6, 10, 15, 21, 28);
    const __m256i eight = _mm256_set1_epi32 (8), mv = _mm256_set1_epi32 (m), ev = _mm256_set1_epi32 (e);
    const __m256i cv = _mm256_set1_epi32 (c);
    __m256i oLow = _mm256_setr_epi64x (o, o + oStep, o + 2 * oStep, o + 3 * oStep);
    __m256i oHigh = _mm256_add_epi64 (oLow, _mm256_set1_epi64x (4 * oStep));
    const __m256i oNext = _mm256_set1_epi64x (8 * oStep);
    const __m256i evenWords = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i round = _mm256_set1_epi32 (~0xFF);
    const __m256i last = _mm256_set1_epi32 (7);
    __m256i carry = _mm256_set1_epi32 (mp);
    for (int k = 0; k < 32; k += 8)
    {
        const __m256i cs =
            _mm256_add_epi32 (cv, _mm256_add_epi32 (_mm256_mullo_epi32 (k1, mv), _mm256_mullo_epi32 (triangle, ev)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (carrier + k), cs);
        // triangle (k + 8) = triangle (k) + 8 (k + 1) + 28
        triangle = _mm256_add_epi32 (triangle, _mm256_add_epi32 (_mm256_slli_epi32 (k1, 3), _mm256_set1_epi32 (28)));
        k1 = _mm256_add_epi32 (k1, eight);

        const __m256i lows = _mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (oLow, 8), evenWords);
        const __m256i highs = _mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (oHigh, 8), evenWords);
        __m256i steps = _mm256_and_si256 (_mm256_blend_epi32 (lows, highs, 0xF0), round);
        oLow = _mm256_add_epi64 (oLow, oNext);
        oHigh = _mm256_add_epi64 (oHigh, oNext);
        steps = _mm256_add_epi32 (steps, _mm256_slli_si256 (steps, 4));
        steps = _mm256_add_epi32 (steps, _mm256_slli_si256 (steps, 8));
        const __m256i lowTotal = _mm256_shuffle_epi32 (steps, _MM_SHUFFLE (3, 3, 3, 3));
        steps = _mm256_add_epi32 (steps, _mm256_permute2x128_si256 (lowTotal, lowTotal, 0x08));
        steps = _mm256_add_epi32 (steps, carry);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (modulator + k), steps);
        carry = _mm256_permutevar8x32_epi32 (steps, last);
    }
}
#endif
} // namespace

void DrumVoice::process() noexcept
{
    const DrumVoicePatch& p = *patch;
    const int32_t e = (int32_t) ((((int64_t) targetIncrement - pitchIncrement) >> 16) * bendRate >> 7);
    const int32_t fz = p[fuzz];
    const int32_t j = fz * (fz / 2 + 1) * noise[9];
    int32_t m = EngineMath::wrapAdd (EngineMath::wrapAdd (pitchIncrement, e), j);
    pitchIncrement = EngineMath::wrapAdd (pitchIncrement, EngineMath::wrapMul (32, e));
    const int32_t amplitudeAtStart = amplitude;

    // The two phases (the modulator's steps are rounded, so it takes a
    // running sum), then the waveform for the whole block.
    DrumBlock b;
    b.amplitude = amplitude;
    b.decrement = ((amplitude >> 16) * decayRate) >> 7;
    b.depth = modulationDepth;
    {
        int64_t o = (int64_t) modulationRatio * m;
        const int64_t oStep = (int64_t) modulationRatio * e;
#if LUMO2_ENGINE_AVX2
        if (EngineMath::cpuHasAvx2())
        {
            phasesAvx2 (carrierPhase, modulatorPhase, m, e, o, oStep, b.carrier, b.modulator);
            carrierPhase = b.carrier[31];
            modulatorPhase = b.modulator[31];
        }
        else
#endif
        {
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
    }
    const bool triangle = p[drumMode] == 1;
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        triangle ? drumShapeAvx2<true> (b, out) : drumShapeCubeAvx2 (b, out);
    else
#endif
        triangle ? drumShapeBaseline<true> (b, out) : drumShapeBaseline<false> (b, out);
    const int32_t a = amplitude - 32 * b.decrement;

    // Grit (band noise falling with the amplitude) and the snare rattle;
    // the noise level's top half fits in 17 bits and every sum in 32.
    const int32_t g = p[grit];
    const int64_t dn = (int64_t) g * ((((int64_t) (amplitudeAtStart >> 16)) * decayRate) >> 14);
    const int64_t nv = (int64_t) g * (amplitudeAtStart >> 7);
    const int32_t D = -p[ensnare] * 128;
    const int32_t snap = snapCounter > 0 ? snapLevel : 0;
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        addNoiseAvx2 (out, noise, bandNoise, nv, dn, D, snap, snapCounter > 0);
    else
#endif
    {
        for (int k = 0; k < 32; ++k)
            b.noiseLevel[k] = (int32_t) ((nv - (int64_t) (k + 1) * dn) >> 16);
        addNoise (out, noise, bandNoise, b.noiseLevel, D, snap, snapCounter > 0);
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
