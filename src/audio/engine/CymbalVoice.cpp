#include "audio/engine/CymbalVoice.h"

#include "audio/engine/CymbalTable.h"
#include "audio/engine/DrumDecay.h"

namespace
{
    using namespace CymbalParam;
}

void CymbalVoice::noteOn (int v) noexcept
{
    const CymbalVoicePatch& p = *patch;
    tablePhase = startPhase;
    phaseResetCounter = 7;
    const int32_t A = DrumDecay::startAmplitude (v, p[ampVelocity]);
    amplitude = A;
    startAmplitude = (uint16_t) ((uint32_t) A >> 16);
    decayRate = (int16_t) DrumDecay::F (p[decayHold]);
    const int32_t x = p[filterCutoff] * 256 + ((p[filterVelocity] * ((2 * v - 256) * p[filterCutoff])) >> 8);
    filterCoefficient = (int32_t) ((int64_t) x * 30720 + 0x6600000);
    const int32_t fd = 255 - p[filterDecay];
    filterDecrement = (int32_t) ((((int64_t) (fd >> 2) + 1) * fd * (filterCoefficient >> 16)) >> 12);
    filterState = highpass1 = highpass2 = 0;
    flamCount = p[CymbalParam::flamCount];
    flamTimer = (uint8_t) ((noise[0] & 1) + flamRate);
}

void CymbalVoice::process() noexcept
{
    const CymbalVoicePatch& p = *patch;
    int16_t tmp[32];
    for (int k = 0; k < 32; ++k)
    {
        int i = (int) ((uint32_t) tablePhase >> 16);
        i = i < cymbalTableSize - 1 ? i : cymbalTableSize - 2;
        const int32_t x = (cymbal_tab[i] * 65536) + (tablePhase & 65535) * (cymbal_tab[i + 1] - cymbal_tab[i]);
        tablePhase += tableIncrement;
        filterState += (int32_t) ((((int64_t) x * 128 - filterState) >> 16) * (filterCoefficient >> 16));
        tmp[k] = (int16_t) (filterState >> 15);
        filterCoefficient -= filterDecrement;
    }
    const int32_t nextDecrement = filterDecrement - (filterDecrement >> 10) - 1;
    if (nextDecrement > 0)
        filterDecrement = nextDecrement;

    const int32_t dec = ((amplitude >> 16) * decayRate) >> 7;
    int32_t a2 = amplitude;
    for (int k = 0; k < 32; ++k)
    {
        const int64_t x = (int64_t) tmp[k] * 65536;
        const int64_t r = x - highpass1;
        highpass1 += (int32_t) (r >> 4);
        const int64_t r2 = r - highpass2;
        highpass2 += (int32_t) (r2 >> 4);
        a2 = amplitude - (k + 1) * dec;
        const int64_t y = (r2 >> 16) * (a2 >> 16);
        out[k] = y >= (1 << 30) ? (int16_t) 32767 : (int16_t) ((y >> 15) < -32768 ? -32768 : (y >> 15));
    }
    amplitude = a2 < 65535 ? 0 : a2;
    if (filterCoefficient < 0x380000)
    {
        filterCoefficient = 0x380000;
        filterDecrement = 0;
    }

    if (--phaseResetCounter == 0)
    {
        tablePhase = (((p[color] * 256 + p[pitch]) << 6)) + startPhase;
        phaseResetCounter = (uint8_t) ((((0x20000 - tableIncrement) * p[filterCutoff]) >> 22) + 7);
    }

    if (flamCount > 0 && --flamTimer == 0)
    {
        amplitude = (int32_t) ((uint32_t) startAmplitude << 16);
        flamTimer = (uint8_t) ((noise[0] & 7) + flamRate);
        --flamCount;
    }
}
