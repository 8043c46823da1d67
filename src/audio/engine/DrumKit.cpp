#include "audio/engine/DrumKit.h"

#include "audio/engine/DrumDecay.h"
#include "audio/engine/EngineMath.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if LUMO2_ENGINE_AVX2
 #include <immintrin.h>
#endif

void DrumKit::init (StereoBlock32* mix, StereoBlock32* send, const int16_t (*noise)[32], SampleRequestQueue* queue) noexcept
{
    mainMix = mix;
    fxSend = send;
    noiseBlock = noise;
    for (auto& d : drums)
    {
        d.out = voiceOutput;
        d.noise = noise[1];
        d.bandNoise = noise[2];
    }
    for (auto& c : cymbals)
    {
        c.out = voiceOutput;
        c.noise = noise[0];
    }
    shaker.out = shakerOutput;
    shaker.noise = noise[0];
    for (auto& s : sampleVoices)
        s.init (voiceOutput, rampRows, queue);
    silence();
}

float DrumKit::noteFrequency (int t) const noexcept
{
    return EngineMath::semis_tab[t % 12 + 3] * tuningBase * std::ldexp (1.0f, t / 12);
}

void DrumKit::setPatch (const KitPatch* patch, const stSampleSet* set) noexcept
{
    kit = patch;
    const KitPatch& k = *kit;
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        const DrumVoicePatch& p = k.drums[i];
        drums[i].patch = &p;
        drums[i].modulationRatio = (int16_t) (((p.s (DrumParam::modulationDetune) + 512) * p[DrumParam::modulationRatio]) >> 3);
        const int rate = 100 - p[DrumParam::flamRate];
        drums[i].flamRate = (uint8_t) (rate < 2 ? 1 : rate);
    }
    for (int i = 0; i < KitPatch::numCymbals; ++i)
    {
        const CymbalVoicePatch& p = k.cymbals[i];
        cymbals[i].patch = &p;
        cymbals[i].tableIncrement = p[CymbalParam::pitch] * 256 + 0x7000;
        cymbals[i].startPhase = p[CymbalParam::color] * 0x30000;
        cymbals[i].flamRate = (uint8_t) (p[CymbalParam::flamRate] > 98 ? 1 : 100 - p[CymbalParam::flamRate]);
    }
    {
        const ShakerVoicePatch& p = k.shaker;
        shaker.patch = &p;
        const float pitch = (float) p[ShakerParam::pitch], res = (float) p[ShakerParam::resonance];
        shaker.lowpass.newCutoff = ResonantFilter::cutoffCoefficient (std::fmin (1.0f, 0.00106f * pitch + 0.7294f));
        shaker.lowpass.newResonance = ResonantFilter::resonanceCoefficient (0.0005f * res + 0.8f);
        shaker.highpass.newCutoff = ResonantFilter::cutoffCoefficient (std::fmin (1.0f, 0.0015f * pitch + 0.617f));
        shaker.highpass.newResonance = ResonantFilter::resonanceCoefficient (res * 0.0039f);
        const int d = 256 - p[ShakerParam::decay];
        shaker.decayFactor = (int16_t) (-((d * d) >> 5) - 160);
        shaker.gate = p[ShakerParam::shakerMode] != 0 ? 1 : 0;
    }
    for (auto& s : sampleVoices)
        s.sampleSet = set;

    auto gains = [this] (int slot, int level, int pan, int fx, int shift) {
        const int32_t l = EngineMath::levelCurve (level);
        drumGainLeft[slot] = (int16_t) (((150 - pan) * 116 * l) >> shift);
        drumGainRight[slot] = (int16_t) (((pan * 116 + 17400) * l) >> shift);
        drumReverbSend[slot] = (int16_t) (((int64_t) EngineMath::levelCurve (fx) * l) >> (shift + 1));
    };
    for (int i = 0; i < KitPatch::numDrums; ++i)
        gains (i, k.drumMixes[i].level, k.drumMixes[i].pan, k.drumMixes[i].fx, 16);
    for (int i = 0; i < KitPatch::numCymbals; ++i)
        gains (KitPatch::firstCymbalSlot + i, k.cymbalMixes[i].level, k.cymbalMixes[i].pan, k.cymbalMixes[i].fx, 16);
    gains (KitPatch::shakerSlot, k.shakerMix.level, k.shakerMix.pan, k.shakerMix.fx, 15);
    for (int i = 0; i < KitPatch::numSampleDrums; ++i)
        gains (KitPatch::firstSampleDrumSlot + i, k.sampleDrumMixes[i].level, k.sampleDrumMixes[i].pan,
               k.sampleDrumMixes[i].fx, 16);

    for (int t = 0; t < numTails; ++t)
    {
        const int decay = t < KitPatch::numDrums ? k.drumMixes[t].tailDecay : k.sampleDrumMixes[t - KitPatch::numDrums].tailDecay;
        tailDecayRate[t] = (int16_t) (11000 / (decay + 5));
    }
}

void DrumKit::noteOn (int c, int n, int v) noexcept
{
    if (kit == nullptr)
        return;
    const KitPatch& k = *kit;
    int slot = -1;
    for (int i = 0; i <= KitPatch::shakerSlot; ++i)
        if (k.midiNotes[i] == n)
        {
            slot = i;
            break;
        }
    if (slot >= 0)
        voiceChannel[slot] = (uint8_t) c;
    if (slot >= 0 && slot < KitPatch::numDrums)
    {
        const int32_t A = drums[slot].noteOn (v, noteFrequency (k.drumNotes[slot]));
        startTail (slot, A, k.drumMixes[slot], slot);
    }
    else if (slot >= KitPatch::firstCymbalSlot && slot < KitPatch::shakerSlot)
    {
        cymbals[slot - KitPatch::firstCymbalSlot].noteOn (v);
    }
    else if (slot == KitPatch::shakerSlot)
    {
        shaker.noteOn (v);
    }

    for (int w = 0; w < KitPatch::numSampleDrums; ++w)
        if (k.midiNotes[KitPatch::firstSampleDrumSlot + w] == n)
        {
            noteOnSampleDrum (c, n, v, w);
            break;
        }
}

void DrumKit::noteOnSampleDrum (int c, int n, int v, int w) noexcept
{
    const stSampleSet* set = sampleVoices[0].sampleSet;
    if (set == nullptr || w >= set->numNoteRanges)
        return;
    const int sampleNote = w == 0 ? 0 : set->noteThresholds[w - 1] + 1;

    int chosen = -1;
    for (int i = 0; i < numSampleVoices && chosen < 0; ++i)
        if (sampleVoiceNote[i] == n)
            chosen = i;
    for (int i = 0; i < numSampleVoices && chosen < 0; ++i)
        if (!sampleVoices[i].sounding())
            chosen = i;
    if (chosen < 0)
    {
        // All four busy: the one with the fewest frames left to play makes room.
        chosen = 0;
        for (int i = 1; i < numSampleVoices; ++i)
            if (sampleVoices[i].framesLeft() < sampleVoices[chosen].framesLeft())
                chosen = i;
    }
    sampleVoiceNote[chosen] = (uint8_t) n;
    sampleVoiceChannel[chosen] = (uint8_t) c;
    sampleVoiceGainIndex[chosen] = (uint8_t) (w + KitPatch::firstSampleDrumSlot);
    const KitPatch& k = *kit;
    const int32_t A = sampleVoices[chosen].noteOn (&k.sampleDrums[w], sampleNote, v, noteFrequency (k.sampleDrumNotes[w]));
    startTail (KitPatch::numDrums + w, A, k.sampleDrumMixes[w], w + KitPatch::firstSampleDrumSlot);
}

void DrumKit::release (int c, int n, int) noexcept
{
    if (kit == nullptr)
        return;
    const KitPatch& k = *kit;
    for (int i = 0; i <= KitPatch::shakerSlot; ++i)
    {
        if (k.midiNotes[i] != n)
            continue;
        if (voiceChannel[i] == c)
        {
            voiceChannel[i] = noChannel;
            if (i < KitPatch::numDrums)
                drums[i].decayRate = (int16_t) DrumDecay::F (k.drums[i][DrumParam::decayRelease]);
            else if (i < KitPatch::shakerSlot)
                cymbals[i - KitPatch::firstCymbalSlot].decayRate =
                    (int16_t) DrumDecay::F (k.cymbals[i - KitPatch::firstCymbalSlot][CymbalParam::decayRelease]);
            else if (k.shaker[ShakerParam::shakerMode] == 0)
                shaker.gate = 0;
        }
        break;
    }
    for (int i = 0; i < numSampleVoices; ++i)
    {
        if (sampleVoiceNote[i] != n)
            continue;
        if (sampleVoiceChannel[i] == c && sampleVoices[i].patch != nullptr)
        {
            sampleVoiceChannel[i] = noChannel;
            sampleVoices[i].decayRate = (int16_t) DrumDecay::F ((*sampleVoices[i].patch)[SampleDrumParam::decayRelease]);
        }
        break;
    }
}

void DrumKit::shake (int value, int c) noexcept
{
    if (kit == nullptr || (c != 0 && c != voiceChannel[KitPatch::shakerSlot]))
        return;
    shaker.shake (value);
}

void DrumKit::silence() noexcept
{
    for (auto& d : drums)
        d.silence();
    for (auto& c : cymbals)
        c.silence();
    shaker.clear();
    for (auto& s : sampleVoices)
        s.clear();
    for (int t = 0; t < numTails; ++t)
    {
        tailLeft[t] = tailRight[t] = tailTargetLeft[t] = tailTargetRight[t] = 0;
        tailWait[t] = 0;
    }
    movingTails = 0;
    restingTailLeft = restingTailRight = 0;
    smoothedTailLeft = smoothedTailRight = 0;
    for (auto& n : sampleVoiceNote)
        n = 255;
    for (auto& c : voiceChannel)
        c = noChannel;
    for (auto& c : sampleVoiceChannel)
        c = noChannel;
}

void DrumKit::mixVoice (int gainIndex, const int16_t* block) noexcept
{
    mixMono16Buses (*mainMix, drumGainLeft[gainIndex], drumGainRight[gainIndex], *fxSend, drumReverbSend[gainIndex], 0, block);
}

void DrumKit::render() noexcept
{
    beginRender();
    endRender (nullptr);
}

void DrumKit::endRender (const int16_t* shakerLowPassed) noexcept
{
    if (!shakerPending)
        return;
    shakerPending = false;
    if (shakerLowPassed == nullptr)
    {
        shaker.lowpass.process (shaker.out, shaker.out);
        shakerLowPassed = shaker.out;
    }
    shaker.finishBlock (shakerLowPassed);
    mixVoice (KitPatch::shakerSlot, shaker.out);
}

namespace
{
    /** A tail that waits for nothing and lies in [0, 2^14) on both sides
        decays by nothing: it stays as it is until it is started again. */
    bool tailAtRest (int32_t left, int32_t right, uint16_t wait) noexcept
    {
        return wait == 0 && (uint32_t) left < (1u << 14) && (uint32_t) right < (1u << 14);
    }

#if LUMO2_ENGINE_AVX2
    /** The tail mix, (level x noise) >> 16 in 32 bits per word, from the
        interleaved band-noise levels and the levels ramped across the block. */
    __attribute__ ((target ("avx2"))) void tailMixAvx2 (const int32_t* noise, int32_t startL, int32_t stepL, int32_t startR,
                                                        int32_t stepR, int32_t* mix) noexcept
    {
        __m256i level = _mm256_setr_epi32 (startL, startR, startL + stepL, startR + stepR, startL + 2 * stepL, startR + 2 * stepR,
                                           startL + 3 * stepL, startR + 3 * stepR);
        const __m256i next = _mm256_setr_epi32 (4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR, 4 * stepL, 4 * stepR);
        for (int k = 0; k < 64; k += 8)
        {
            const __m256i n = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (noise + k));
            const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (level, n), 16);
            const __m256i odd = _mm256_mul_epi32 (_mm256_srli_epi64 (level, 32), _mm256_srli_epi64 (n, 32));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (mix + k), _mm256_blend_epi32 (even, _mm256_slli_epi64 (_mm256_srli_epi64 (odd, 16), 32), 0xAA));
            level = _mm256_add_epi32 (level, next);
        }
    }
#endif
#if defined(__SSE2__)
    /** The two band-noise filters side by side, n += (band - n) >> 3, from
        the states (left, right) over the noise rows 2 and 3. */
    [[gnu::always_inline]] inline void filterBandNoise (const int16_t (*noiseBlock)[32], int32_t noiseFilterLeft,
                                                        int32_t noiseFilterRight, int32_t (*noise)[2]) noexcept
    {
        __m128i n = _mm_setr_epi32 (noiseFilterLeft, noiseFilterRight, 0, 0);
        const int16_t* bandL = noiseBlock[2];
        const int16_t* bandR = noiseBlock[3];
        for (int k = 0; k < 32; k += 4)
        {
            const __m128i w = _mm_unpacklo_epi16 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bandL + k)),
                                                  _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bandR + k)));
            const __m128i pairs[2] = { _mm_srai_epi32 (_mm_unpacklo_epi16 (w, w), 16), _mm_srai_epi32 (_mm_unpackhi_epi16 (w, w), 16) };
            for (int q = 0; q < 2; ++q)
            {
                n = _mm_add_epi32 (n, _mm_srai_epi32 (_mm_sub_epi32 (pairs[q], n), 3));
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (noise[k + 2 * q]), n);
                n = _mm_add_epi32 (n, _mm_srai_epi32 (_mm_sub_epi32 (_mm_srli_si128 (pairs[q], 8), n), 3));
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (noise[k + 2 * q + 1]), n);
            }
        }
    }
#endif

#if LUMO2_ENGINE_AVX2
    /** The band-noise filters and the tail mix in AVX2 code: the filters'
        chain in three-operand instructions needs no copies. */
    __attribute__ ((target ("avx2"))) void tailsAvx2 (const int16_t (*noiseBlock)[32], int16_t& noiseFilterLeft,
                                                      int16_t& noiseFilterRight, int32_t startL, int32_t stepL, int32_t startR,
                                                      int32_t stepR, int32_t* mix) noexcept
    {
        alignas (32) int32_t noise[32][2];
        filterBandNoise (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
        noiseFilterLeft = (int16_t) noise[31][0];
        noiseFilterRight = (int16_t) noise[31][1];
        tailMixAvx2 (&noise[0][0], startL, stepL, startR, stepR, mix);
    }
#endif
}

void DrumKit::startTail (int tail, int32_t A, const DrumMix& mix, int gainIndex) noexcept
{
    if ((movingTails & (1u << tail)) == 0)
    {
        restingTailLeft -= tailLeft[tail];
        restingTailRight -= tailRight[tail];
        movingTails |= 1u << tail;
    }
    tailWait[tail] = (uint16_t) (mix.tailDelay + 1);
    const int64_t s = ((int64_t) (A >> 9) * mix.tailLevel) >> 14;
    const int64_t lt = drumGainLeft[gainIndex] * s, rt = drumGainRight[gainIndex] * s;
    tailTargetLeft[tail] = (int32_t) EngineMath::clampValue<int64_t> (lt + (rt >> 2), INT32_MIN, INT32_MAX);
    tailTargetRight[tail] = (int32_t) EngineMath::clampValue<int64_t> (rt + (lt >> 2), INT32_MIN, INT32_MAX);
}

bool DrumKit::beginRender() noexcept
{
    shakerPending = false;
    // Only the tails that may still change are stepped; the sum of the ones
    // at rest is kept.
    int64_t sumL = restingTailLeft, sumR = restingTailRight;
    for (uint32_t moving = movingTails; moving != 0; moving &= moving - 1)
    {
        const int t = __builtin_ctz (moving);
        if (tailWait[t] > 0)
        {
            if (--tailWait[t] == 0)
            {
                tailLeft[t] = tailTargetLeft[t];
                tailRight[t] = tailTargetRight[t];
            }
        }
        else
        {
            tailLeft[t] -= (int32_t) (((int64_t) tailDecayRate[t] * (tailLeft[t] >> 14)));
            tailRight[t] -= (int32_t) (((int64_t) tailDecayRate[t] * (tailRight[t] >> 14)));
        }
        sumL += tailLeft[t];
        sumR += tailRight[t];
        if (tailAtRest (tailLeft[t], tailRight[t], tailWait[t]))
        {
            movingTails &= ~(1u << t);
            restingTailLeft += tailLeft[t];
            restingTailRight += tailRight[t];
        }
    }
    const int32_t targetL = (int32_t) EngineMath::clampValue<int64_t> (sumL, INT32_MIN, INT32_MAX);
    const int32_t targetR = (int32_t) EngineMath::clampValue<int64_t> (sumR, INT32_MIN, INT32_MAX);
    const int32_t stepL = (int32_t) (((int64_t) targetL - smoothedTailLeft) >> 5);
    const int32_t stepR = (int32_t) (((int64_t) targetR - smoothedTailRight) >> 5);

    // The two band-noise filters side by side, then the levels times them.
    StereoBlock32& mix = *mainMix;
#if LUMO2_ENGINE_AVX2
    if (EngineMath::cpuHasAvx2())
        tailsAvx2 (noiseBlock, noiseFilterLeft, noiseFilterRight, smoothedTailLeft, stepL, smoothedTailRight, stepR, &mix[0][0]);
    else
#endif
    {
        alignas (32) int32_t noise[32][2];
#if defined(__SSE2__)
        filterBandNoise (noiseBlock, noiseFilterLeft, noiseFilterRight, noise);
#else
        int32_t nL = noiseFilterLeft, nR = noiseFilterRight;
        for (int k = 0; k < 32; ++k)
        {
            nL += (noiseBlock[2][k] - nL) >> 3;
            nR += (noiseBlock[3][k] - nR) >> 3;
            noise[k][0] = nL;
            noise[k][1] = nR;
        }
#endif
        noiseFilterLeft = (int16_t) noise[31][0];
        noiseFilterRight = (int16_t) noise[31][1];
        for (int k = 0; k < 32; ++k)
        {
            mix[k][0] = (int32_t) (((int64_t) (smoothedTailLeft + k * stepL) * noise[k][0]) >> 16);
            mix[k][1] = (int32_t) (((int64_t) (smoothedTailRight + k * stepR) * noise[k][1]) >> 16);
        }
    }
    smoothedTailLeft += 32 * stepL;
    smoothedTailRight += 32 * stepR;

    if (kit == nullptr)
        return false;
    for (int i = 0; i < KitPatch::numDrums; ++i)
        if (drums[i].sounding())
        {
            drums[i].process();
            mixVoice (i, voiceOutput);
        }
    for (int i = 0; i < KitPatch::numCymbals; ++i)
        if (cymbals[i].sounding())
        {
            cymbals[i].process();
            mixVoice (KitPatch::firstCymbalSlot + i, voiceOutput);
        }
    shakerPending = shaker.renderSource();
    for (int i = 0; i < numSampleVoices; ++i)
        if (sampleVoices[i].sounding())
        {
            sampleVoices[i].process();
            mixVoice (sampleVoiceGainIndex[i], voiceOutput);
        }
    return shakerPending;
}
