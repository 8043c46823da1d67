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

void DrumVoice::process() noexcept
{
    using EngineMath::mag;
    const DrumVoicePatch& p = *patch;
    const int32_t e = (int32_t) ((((int64_t) targetIncrement - pitchIncrement) >> 16) * bendRate >> 7);
    const int32_t fz = p[fuzz];
    const int32_t j = fz * (fz / 2 + 1) * noise[9];
    int32_t m = EngineMath::wrapAdd (EngineMath::wrapAdd (pitchIncrement, e), j);
    pitchIncrement = EngineMath::wrapAdd (pitchIncrement, EngineMath::wrapMul (32, e));
    int64_t o = (int64_t) modulationRatio * m;
    const int32_t amplitudeAtStart = amplitude;
    const int32_t dec = ((amplitude >> 16) * decayRate) >> 7;
    const int32_t depth = modulationDepth;
    const bool triangle = p[drumMode] == 1;
    int32_t a = amplitude;
    for (int k = 0; k < 32; ++k)
    {
        carrierPhase = EngineMath::wrapAdd (carrierPhase, m);
        modulatorPhase = EngineMath::wrapAdd (modulatorPhase, (int32_t) (o >> 8) & ~0xFF);
        const int32_t a2 = a - dec;
        int64_t y;
        if (triangle)
        {
            const int64_t u = ((((int64_t) (a >> 16) * depth) >> 16) * (modulatorPhase >> 16));
            const int64_t us = u >= (1 << 28) ? 32767 : ((u >> 13) < -32768 ? -32768 : (u >> 13));
            const int64_t tri = (int64_t) mag (carrierPhase) - (1 << 30);
            y = ((tri + (tri >> 16) * us) >> 16) * (a2 >> 16);
        }
        else
        {
            int64_t s = (int64_t) mag (carrierPhase) - (1 << 30);
            s -= (2 * (s < 0 ? -s : s) * s + (1LL << 31)) >> 32;
            const int64_t md = (((int64_t) (mag (modulatorPhase) >> 16)) * depth) >> 16;
            y = ((((s >> 16) * md) + s) >> 16) * (a2 >> 16);
        }
        out[k] = y >= (1 << 29) ? (int16_t) 32767 : (int16_t) ((y >> 14) < -32768 ? -32768 : (y >> 14));
        m = EngineMath::wrapAdd (m, e);
        o += (int64_t) modulationRatio * e;
        a = a2;
    }

    const int32_t g = p[grit];
    const int64_t dn = (int64_t) g * ((((int64_t) (amplitudeAtStart >> 16)) * decayRate) >> 14);
    const int64_t nv = (int64_t) g * (amplitudeAtStart >> 7);
    const int32_t D = -p[ensnare] * 128;
    for (int k = 0; k < 32; ++k)
    {
        const int64_t nvk = nv - (int64_t) (k + 1) * dn;
        const int32_t w = noise[k];
        const int32_t bnd = bandNoise[2 * k];
        const int32_t x = out[k];
        const int64_t add = (((nvk >> 16) * bnd) >> 16) + ((((int64_t) x + ((x * w) >> 15)) * D) >> 16);
        if (snapCounter > 0)
            out[k] = EngineMath::saturate16 (x + snapLevel + add);
        else
            out[k] = (int16_t) (x + add);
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
