/*
 * Turns notes into blocks of 32 samples for a kit of drums, cymbals, a shaker and sample drums,
 * with slowly decaying noise tails beneath them. init() wires the buffers and setPatch() derives
 * rates and gains; both come before notes, since noteOn() reads those gains to set the tail
 * levels. A render pass writes the tails into the main mix first, then adds the sounding voices.
 * All voices but the shaker share one scratch buffer, so a voice has to be mixed before the next
 * one runs. The shaker may be finished later, through endRender().
 */
#include "audio/engine/DrumKit.h"

#include "audio/engine/DrumDecay.h"
#include "audio/engine/DrumTailKernels.h"
#include "audio/engine/EngineMath.h"

#include <cmath>

void DrumKit::init (StereoBlock32* mix, StereoBlock32* send, const int16_t (*noise)[32],
                    SampleRequestQueue* queue) noexcept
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

// The remainder picks a table entry and the quotient an octave: note 69 takes entry 12 and a
// factor of 32, so the default base contributes 13.75 * 32 = 440. Notes are expected from 0 up, as
// a negative remainder would move the index below entry 3.
float DrumKit::noteFrequency (int t) const noexcept
{
    return EngineMath::semis_tab[t % 12 + 3] * tuningBase * std::ldexp (1.0f, t / 12);
}

void DrumKit::setPatch (const KitPatch* patch, const stSampleSet* set) noexcept
{
    // The pointer is kept and the voices point into the same patch, so it must be non-null and
    // outlive its use here. Tails already started keep their levels but take the new decay rates.
    kit = patch;
    const KitPatch& k = *kit;
    for (int i = 0; i < KitPatch::numDrums; ++i)
    {
        const DrumVoicePatch& p = k.drums[i];
        // A ratio of 256 gives the modulator the carrier's own step, rounded down to a multiple of
        // 256: detune 0 with ratio byte 4 yields (512 * 4) >> 3 = 256.
        drums[i].patch = &p;
        drums[i].modulationRatio =
            (int16_t) (((p.s (DrumParam::modulationDetune) + 512) * p[DrumParam::modulationRatio]) >> 3);
        // The floor of 1 keeps the flam timer from being loaded with 0, which would wrap to 255 on
        // its first decrement. A byte of 98 gives 2, and 99 or more gives 1.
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
        // The square makes low decay bytes count far more than high ones: byte 0 gives -(65536 >>
        // 5) - 160 = -2208, byte 255 gives -160.
        const int d = 256 - p[ShakerParam::decay];
        shaker.decayFactor = (int16_t) (-((d * d) >> 5) - 160);
        // With a non-zero mode the gate opens here and release() leaves it open; in mode 0 it
        // starts closed and release() closes it again.
        shaker.gate = p[ShakerParam::shakerMode] != 0 ? 1 : 0;
    }
    for (auto& s : sampleVoices)
        s.sampleSet = set;

    // 17400 is 150 * 116, so the sides weigh 150 - pan and 150 + pan. At pan 127 the left still
    // gets 23 parts against 277, so neither side goes silent. The send is scaled by the voice's
    // level as well as by fx. A shift of 15 instead of 16 doubles the shaker's gains.
    auto gains = [this] (int slot, int level, int pan, int fx, int shift)
    {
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

    // Each block a tail loses about rate / 16384 of its level. A decay byte of 0 gives 11000 / 5 =
    // 2200, roughly 13 percent, and 255 gives 42, about a quarter of a percent. The added 5 also
    // keeps the divisor above zero.
    for (int t = 0; t < numTails; ++t)
    {
        const int decay =
            t < KitPatch::numDrums ? k.drumMixes[t].tailDecay : k.sampleDrumMixes[t - KitPatch::numDrums].tailDecay;
        tailDecayRate[t] = (int16_t) (11000 / (decay + 5));
    }
}

void DrumKit::noteOn (int c, int n, int v) noexcept
{
    if (kit == nullptr)
        return;
    const KitPatch& k = *kit;
    int slot = -1;
    // The first matching slot wins, and release() searches in the same order so that both find the
    // same voice. The sample drums are searched separately below, so one note can start a voice of
    // each kind.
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
    // The lowest note of range w stands for the whole range: if the first threshold is 40, patch 1
    // plays sample note 41.
    const int sampleNote = w == 0 ? 0 : set->noteThresholds[w - 1] + 1;

    // A voice that last played this note is reused even if it still sounds. No two voices
    // therefore hold the same note, which lets release() stop at its first match.
    int chosen = -1;
    for (int i = 0; i < numSampleVoices && chosen < 0; ++i)
        if (sampleVoiceNote[i] == n)
            chosen = i;
    for (int i = 0; i < numSampleVoices && chosen < 0; ++i)
        if (! sampleVoices[i].sounding())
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
    const int32_t A =
        sampleVoices[chosen].noteOn (&k.sampleDrums[w], sampleNote, v, noteFrequency (k.sampleDrumNotes[w]));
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
            // Clearing the channel makes a repeated release do nothing. Drums and cymbals are not
            // cut off here; they go on sounding at the release decay rate.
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
            sampleVoices[i].decayRate =
                (int16_t) DrumDecay::F ((*sampleVoices[i].patch)[SampleDrumParam::decayRelease]);
        }
        break;
    }
}

void DrumKit::shake (int value, int c) noexcept
{
    // Channel 0 reaches the shaker at all times. Other channels must match the one that started
    // it, and lose control once release() has cleared that channel.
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
    // The resting sums hold exactly the tails whose bit is clear, so bits, sums and levels have to
    // be zeroed together.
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
    mixMono16Buses (*mainMix, drumGainLeft[gainIndex], drumGainRight[gainIndex], *fxSend, drumReverbSend[gainIndex], 0,
                    block);
}

void DrumKit::render() noexcept
{
    beginRender();
    endRender (nullptr);
}

void DrumKit::endRender (const int16_t* shakerLowPassed) noexcept
{
    // Without a pending shaker block this returns at once, so a repeated call cannot mix the same
    // block twice.
    if (! shakerPending)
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
    // The unsigned casts turn negative levels into large values, so these count as moving. They
    // must: -1 >> 14 is -1, and a rate of 42 would lift the level from -1 to 41, where it rests.
    return wait == 0 && (uint32_t) left < (1u << 14) && (uint32_t) right < (1u << 14);
}
} // namespace

void DrumKit::startTail (int tail, int32_t A, const DrumMix& mix, int gainIndex) noexcept
{
    // beginRender() adds moving tails one by one, so a resting tail has to leave the sums first or
    // it would be counted twice.
    if ((movingTails & (1u << tail)) == 0)
    {
        restingTailLeft -= tailLeft[tail];
        restingTailRight -= tailRight[tail];
        movingTails |= 1u << tail;
    }
    // The added 1 makes a delay of 0 start in the next block. Until then the old level is held
    // without decay, and a second note during the wait replaces the pending start.
    tailWait[tail] = (uint16_t) (mix.tailDelay + 1);
    // With A = 2^30 and a tail level of 64, s is (2^21 * 64) >> 14 = 8192. A quarter of each side
    // bleeds into the other, which can carry a loud tail past 32 bits, hence the clamps.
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
    // The loop walks a copy of the mask, lowest bit first, because tails that come to rest clear
    // their bits in movingTails on the way.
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
    // The difference of two 32-bit levels may need 33 bits. The shift rounds down, so the ramp
    // ends 0 to 31 below its target: from 0 to 100 the step is 3 and the block ends at 96.
    const int32_t stepL = (int32_t) (((int64_t) targetL - smoothedTailLeft) >> 5);
    const int32_t stepR = (int32_t) (((int64_t) targetR - smoothedTailRight) >> 5);

    // The two band-noise filters side by side, then the levels times them.
    DrumTailKernels::tails (noiseBlock, noiseFilterLeft, noiseFilterRight, smoothedTailLeft, stepL, smoothedTailRight,
                            stepR, *mainMix);
    smoothedTailLeft += 32 * stepL;
    smoothedTailRight += 32 * stepR;

    // The tails are written before this test, so the main mix holds fresh data even without a kit.
    // Voices have no patch to read until one is set.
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
    // This goes to the shaker's own buffer, since the sample voices below overwrite the shared one
    // before endRender() reads the shaker's.
    shakerPending = shaker.renderSource();
    for (int i = 0; i < numSampleVoices; ++i)
        if (sampleVoices[i].sounding())
        {
            sampleVoices[i].process();
            mixVoice (sampleVoiceGainIndex[i], voiceOutput);
        }
    return shakerPending;
}
