#include "audio/engine/SynthVoiceKernels.h"

namespace SynthVoiceKernels
{
    void addEchoReference (const int32_t* taps, int32_t level, int16_t* mix) noexcept
    {
        int16_t echo[32];
        for (int k = 0; k < 32; ++k)
            echo[k] = (int16_t) (((int64_t) taps[k] * level + (1LL << 31)) >> 32);
        EngineMath::addSaturated32Reference (mix, echo);
    }

    void steadyTapsReference (const int16_t* a, int32_t f, int32_t* taps) noexcept
    {
        for (int j = 0; j < 32; ++j)
            taps[j] = a[j] * (16384 - f) + a[j + 1] * f;
    }

    void mixSourcesReference (const int16_t* a, const int16_t* b, const int16_t* noise, const SourceLevels& previous,
                              const SourceLevels& step, int16_t* mix) noexcept
    {
        int32_t ringTerm[32], noiseTerm[32];
        for (int k = 0; k < 32; ++k)
        {
            ringTerm[k] = ((int32_t) a[k ^ 1] * b[k ^ 1]) >> 16;
            noiseTerm[k] = (noise[k ^ 1] * (int32_t) (int16_t) ((previous.noise + ((k ^ 1) + 1) * step.noise) >> 16)) >> 16;
        }
        for (int k = 0; k < 32; ++k)
        {
            const int32_t A1 = (int16_t) ((previous.osc1 + (k + 1) * step.osc1) >> 16);
            const int32_t A2 = (int16_t) ((previous.osc2 + (k + 1) * step.osc2) >> 16);
            const int32_t R = (int16_t) ((previous.ring + (k + 1) * step.ring) >> 16);
            const int32_t t = A2 * b[k] + A1 * a[k] + R * ringTerm[k];
            const int32_t s = t >= (1 << 30) ? 32767 : ((t >> 15) < -32768 ? -32768 : (t >> 15));
            mix[k] = EngineMath::saturate16 (s + noiseTerm[k]);
        }
    }
}
