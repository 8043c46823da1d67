/*
 * Turns MIDI messages into calls on four parts (0 lead, 1 chords, 2 bass, 3 drums) and renders
 * them in blocks of 32 frames. Patch setters and controllers work out the part gains and effect
 * sends in advance, and renderBlock only reads them. Within a block the sources run first, then
 * all low-pass filters in one batch, then the mixing, the effect returns and finally the limiter.
 * The parts share the engine's scratch area, noise and sample requests, and the limiter envelope
 * carries over from block to block.
 */
#include "audio/engine/AudioEngine.h"

#include "audio/engine/EngineMath.h"
#include "audio/engine/MasterLimiter.h"

#include <cstring>

namespace
{
using EngineMath::clampValue;
}

AudioEngine::AudioEngine() noexcept
{
    // The first three numbers are the controllers that controlChange maps to sources 0, 1 and 2,
    // so every part starts out with 74, 1 and 113 there.
    const uint8_t row[6] = { 74, 1, 113, 2, 91, 92 };
    for (auto& r : ccMap)
        std::memcpy (r, row, sizeof (row));
    // Starting gains for the synth parts, in force until setMixPatch works out real ones.
    for (int p = 0; p < 3; ++p)
        partGain[p][0] = partGain[p][1] = partSend[p][0] = partSend[p][1] = 17000;
    lead.init (&scratch, noise.noiseBlock[0], &sampleRequests);
    chords.init (&scratch, noise.noiseBlock[0], &sampleRequests);
    bass.init (&scratch, noise.noiseBlock[0], &sampleRequests);
    // Unlike the synth parts, the drums are given the mix and send buses themselves.
    drums.init (&mainMix, &fxSend, noise.noiseBlock, &sampleRequests);
}

// Returns the message length including the status byte, while len counts only the data bytes after
// it. The length is returned even when the message is ignored, so 0x90 with a single data byte
// plays nothing and still gives 3.
int AudioEngine::parse1Message (int part, uint8_t status, const uint8_t* data, int len) noexcept
{
    // A data byte or a system message counts as one byte.
    if (status < 0x80 || status >= 0xF0)
        return 1;
    const int type = status & 0xF0;
    const int c = status & 0x0F;
    const int length = (type == 0xC0 || type == 0xD0) ? 2 : 3;
    // Program changes are skipped here. The range check on part also protects the ccMap lookup in
    // controlChange.
    if (type == 0xC0 || part < 0 || part > 3 || data == nullptr || len < length - 1)
        return length;
    const int d0 = data[0] & 0x7F;
    const int d1 = length == 3 ? data[1] & 0x7F : 0;

    switch (type)
    {
        case 0x90:
            // A note-on with velocity 0 is a note-off by MIDI convention and falls through to the
            // release. Mind the argument order: the synth parts take the note first, the drums the
            // channel.
            if (d1 > 0)
            {
                if (part == 0 || part == 1)
                    (part == 0 ? lead : chords).attack (d0, c, d1);
                else if (part == 2)
                    bass.noteOn (d0, c, d1);
                else
                    drums.noteOn (c, d0, d1);
                break;
            }
            [[fallthrough]];
        case 0x80:
            if (part == 0 || part == 1)
                (part == 0 ? lead : chords).release (d0, c, d1);
            else if (part == 2)
                bass.release (d0, c, d1);
            else
                drums.release (c, d0, d1);
            break;
        case 0xA0:
            if (part == 0 || part == 1)
                (part == 0 ? lead : chords).aftertouch (c, d0, d1);
            else if (part == 2)
                bass.polyPressure (c, d0, d1);
            break;
        case 0xB0:
            controlChange (part, c, d0, d1);
            break;
        case 0xD0:
            // 255 stands in the note's place for the whole channel; real note numbers end at 127.
            if (part == 0 || part == 1)
                (part == 0 ? lead : chords).aftertouch (c, 255, d0);
            else if (part == 2)
                bass.channelPressure (c, d0);
            break;
        case 0xE0:
            // The low seven bits come first: data bytes 0 and 64 give 64 * 128 + 0 = 8192, the
            // centre of the 0 to 16383 range.
            if (part == 0 || part == 1)
                (part == 0 ? lead : chords).pitchBend (c, d1 * 128 + d0);
            else if (part == 2)
                bass.pitchBend (c, d1 * 128 + d0);
            break;
        default:
            break;
    }
    return length;
}

// The steps below are not exclusive: one controller number can drive a source and also act as a
// send or a pedal.
void AudioEngine::controlChange (int part, int c, int n, int v) noexcept
{
    int source = -1;
    // The first match wins if a number is mapped twice.
    for (int s = 0; s < 3; ++s)
        if (ccMap[part][s] == n)
        {
            source = s;
            break;
        }
    if (source >= 0)
    {
        if (part == 0 || part == 1)
            (part == 0 ? lead : chords).voicecc (c, source, v);
        else if (part == 2)
            bass.controller (c, source, v);
    }
    else if (part == 3 && n == ccMap[3][ccShake])
    {
        drums.shake (v, c);
    }

    // Sends are taken from channel 0 only. The value is stored even without a mixer patch and then
    // counts from the next setMixPatch on. Only partSend depends on it, so partGain needs no
    // update.
    if (part <= 2 && c == 0)
    {
        if (n == ccMap[part][ccReverbSend])
        {
            ccReverb[part] = (uint8_t) v;
            computePartLevelAndSends (part);
        }
        if (n == ccMap[part][ccDelaySend])
        {
            ccDelay[part] = (uint8_t) v;
            computePartLevelAndSends (part);
        }
    }

    // Sustain (64) and sostenuto (66) count as down from value 64 upwards.
    if (part <= 2 && (n == 64 || n == 66))
    {
        const uint8_t bit = n == 64 ? ChannelMIDIStates::sustainBit : ChannelMIDIStates::sostenutoBit;
        const bool down = (v & 0x40) != 0;
        if (part == 2)
            bass.setHold (c, bit, down);
        else
            (part == 0 ? lead : chords).setHold (c, bit, down);
    }

    // All notes off clears all four parts, whichever part and channel it arrived on.
    if (n == 123)
        resetAllParts();
}

// Leaves the delay and reverb alone, so their tails ring on; silenceAll clears those too.
void AudioEngine::resetAllParts() noexcept
{
    lead.clear();
    chords.clear();
    bass.clear();
    drums.silence();
}

void AudioEngine::clearPart (int part) noexcept
{
    switch (part)
    {
        case 0:
            lead.clear();
            break;
        case 1:
            chords.clear();
            break;
        case 2:
            bass.clear();
            break;
        case 3:
            drums.silence();
            break;
        default:
            break;
    }
}

void AudioEngine::silenceAll() noexcept
{
    resetAllParts();
    delay.reset();
    reverb.clear();
}

void AudioEngine::setSynthPatch (int part, const SynthPatch* patch, const stSampleSet* set) noexcept
{
    if (part == 0 || part == 1)
        (part == 0 ? lead : chords).setPatch (patch, set);
    else if (part == 2)
        bass.setPatch (patch, set);
    else
        return;
    // The pointer is kept, not a copy, so the patch must outlive its use here. Its output and send
    // levels enter the part gains, hence the second run of the mixer set-up.
    synthPatches[part] = patch;
    if (currentMixerPatch != nullptr)
        setMixPatch (currentMixerPatch);
}

void AudioEngine::setDrumPatch (const KitPatch* patch, const stSampleSet* set) noexcept
{
    drums.setPatch (patch, set);
}

// Updates the part's two sends and returns its level, from which setMixPatch makes the panned
// gains. Without a mixer patch the sends stay as they were.
int64_t AudioEngine::computePartLevelAndSends (int p) noexcept
{
    if (currentMixerPatch == nullptr || p < 0 || p > 2)
        return 0;
    const MixerPatch& m = *currentMixerPatch;
    const SynthPatch* s = synthPatches[p];
    const int32_t o = s != nullptr ? s->s (SynthParam::outputLevel) : 0;
    int32_t r = s != nullptr ? (*s)[SynthParam::reverbLevel] : 0;
    int32_t d = s != nullptr ? (*s)[SynthParam::delayLevel] : 0;
    const int32_t L = m[MixerParam::partMixes0_level + 8 * p];
    const int32_t R = m[MixerParam::partMixes0_fxA + 8 * p];
    const int32_t D = m[MixerParam::partMixes0_fxB + 8 * p];
    // With L = 128, full master gain and o = 0, e is 128 * 65 = 8320 and the level (8320 * 129 *
    // 129) >> 16 = 2112.
    const int64_t o2 = (int64_t) (o + 129) * (o + 129);
    const int32_t e = (int32_t) (((int64_t) L * masterGain * (L / 2 + 1)) >> 16);
    // Above 128 the mixer also lifts a low patch send: r = 32 with R = 192 gains (64 * 32) >> 6 =
    // 32 and becomes 64. The delay send follows the same rule.
    if (r <= 63 && R >= 129)
        r += ((R - 128) * (64 - r)) >> 6;
    if (d <= 63 && D >= 129)
        d += ((D - 128) * (64 - d)) >> 6;
    const int64_t level = ((int64_t) e * o2) >> 16;
    const int32_t cr = ccReverb[p], cd = ccDelay[p];
    // The controller adds to the patch's send on a roughly square curve, up to 127 * 255 = 32385.
    const int64_t reverbAmount = (int64_t) r * R + cr * (2 * cr + 1);
    const int64_t delayAmount = (int64_t) d * D + cd * (2 * cd + 1);
    const int64_t level32 = (int32_t) level;
    partSend[p][0] = EngineMath::saturate16 ((reverbAmount * level32) >> 16);
    partSend[p][1] = EngineMath::saturate16 ((delayAmount * level32) >> 16);
    return level;
}

void AudioEngine::setMixPatch (const MixerPatch* patch) noexcept
{
    currentMixerPatch = patch;
    if (patch == nullptr)
        return;
    const MixerPatch& m = *patch;
    const int sum = m[MixerParam::partMixes0_level] + m[MixerParam::partMixes1_level] +
                    m[MixerParam::partMixes2_level] + m[MixerParam::drumsLevel];
    // Must precede the loop below, which reads masterGain. Four levels of 255 sum to 1020, so e =
    // 204 and the gain falls to 65536 - 164 * (204 - 81) = 45364, about 0.69.
    if (sum <= 816)
        masterGain = 65536;
    else
    {
        const int e = sum - 816;
        masterGain = 65536 - 164 * (e - (e * e) / 512);
    }
    for (int p = 0; p < 3; ++p)
    {
        const int64_t level = computePartLevelAndSends (p);
        const int64_t pan = m.s (MixerParam::partMixes0_pan + 8 * p);
        // Pan 0 gives both sides the factor 150 * 116 = 17400. At level 2112 and pan 64 the left
        // gain is 321 and the right 799.
        partGain[p][0] = (int16_t) (((150 - pan) * level * 116) >> 16);
        partGain[p][1] = (int16_t) (((pan * 116 + 17400) * level) >> 16);
    }
    delay.setPatch (m[MixerParam::delayPatch_time], m[MixerParam::delayPatch_lowCut], m[MixerParam::delayPatch_lowPass],
                    m[MixerParam::delayPatch_feedback], m[MixerParam::delayPatch_tempoSync], tempo);
    reverb.setPatch (m[MixerParam::reverbPatch_time], m[MixerParam::reverbPatch_damping]);
    const int32_t dl = m[MixerParam::drumsLevel], dr = m[MixerParam::drumsReverbLevel];
    drumGain = (int16_t) (((int64_t) masterGain * dl * (dl / 2 + 1)) >> 16);
    // From 2^29 on, the shift would give 32768 or more, which does not fit 16 bits, so the gain
    // stops at 32767.
    const int64_t product = (int64_t) drumGain * dr * (dr / 2 + 1);
    const int64_t shifted = product >> 14;
    drumReverbGain =
        product >= (1LL << 29) ? (int16_t) 32767 : (shifted < -32767 ? (int16_t) -32768 : (int16_t) shifted);
}

void AudioEngine::masterStereo() noexcept
{
    MasterLimiter::limitStereo (mainMix, limiterThreshold, limiterEnvelope);
}

void AudioEngine::masterMono() noexcept
{
    using MasterLimiter::limiterGain;
    const int64_t threshold = (int64_t) limiterThreshold * 32768;
    int32_t envelope = limiterEnvelope;
    int32_t* out = &mainMix[0][0];
    for (int k = 0; k < 32; ++k)
    {
        // Clamped to 27 bits so that the multiplication by 32 still fits 32 bits.
        const int32_t s =
            (int32_t) clampValue<int64_t> ((int64_t) mainMix[k][0] + mainMix[k][1], -(1 << 26), (1 << 26) - 1);
        const int32_t a = s * 32;
        // s >> 26 is 0 or -1 here, so the XOR yields the magnitude without overflowing: a = -96
        // becomes 95.
        const int64_t g = limiterGain (a ^ (s >> 26), envelope, threshold);
        // Packs the mono samples into the first 32 values of the stereo buffer. Writing in place
        // works because out[k] lies in frame k / 2, which has already been read.
        out[k] = (int32_t) clampValue<int64_t> (((int64_t) a * g) >> 16, -(1 << 30), (1 << 30) - 1) * 2;
    }
    limiterEnvelope = envelope;
}

void AudioEngine::renderBlock (bool stereo) noexcept
{
    // Requests and noise come first because the voices rendered below draw on them.
    sampleRequests.serve (sampleSlots);
    noise.generate();
    // A loop rather than memset: the compiler stores whole vectors instead
    // of starting a string store, slow for a block this small.
    for (auto& frame : fxSend)
        frame[0] = frame[1] = 0;

    const bool shakerLowPass = drums.beginRender();

    // The synth parts up to their filters, all their voices' integrators in
    // shared vector lanes, then all their low-pass filters side by side (no
    // part's render depends on another's).
    bool bassLowPass = false;
    {
        // Room for every lead and chords voice plus the bass. The list keeps that order, so
        // leadCount and polyCount mark where each part's results begin.
        constexpr size_t most = (sizeof (lead.voices) + sizeof (chords.voices)) / sizeof (SynthVoice) + 1;
        SynthVoice* voices[most];
        bool rendered[most];
        const int leadCount = lead.listSounding (voices);
        const int polyCount = leadCount + chords.listSounding (voices + leadCount);
        int n = polyCount;
        if (SynthVoice* v = bass.soundingVoice())
            voices[n++] = v;
        SynthVoice::renderSources (voices, rendered, n);
        lead.listLowPass (rendered);
        chords.listLowPass (rendered + leadCount);
        // The size test comes first because without a sounding bass voice rendered[polyCount] is
        // never written.
        bassLowPass = bass.sourceRendered (n > polyCount && rendered[polyCount]);
    }
    const int16_t* bassBlock = nullptr;
    const int16_t* shakerBlock = nullptr;
    {
        // The 14 entries must cover the lead and chords filters plus one each for bass and shaker;
        // more voices need larger arrays.
        ResonantFilter* filters[14];
        const int16_t* inputs[14];
        int16_t (*blocks)[32] = filteredBoth;
        int n = 0;
        for (int i = 0; i < lead.lowPassCount; ++i, ++n)
        {
            filters[n] = lead.lowPass[i];
            inputs[n] = lead.lowPassIn[i];
        }
        for (int i = 0; i < chords.lowPassCount; ++i, ++n)
        {
            filters[n] = chords.lowPass[i];
            inputs[n] = chords.lowPassIn[i];
        }
        if (bassLowPass)
        {
            filters[n] = &bass.voice.filter;
            inputs[n] = bass.voice.mix;
            // Stays null when the bass needs no low-pass, and endProcess is told so through it;
            // shakerBlock works the same way.
            bassBlock = blocks[n++];
        }
        if (shakerLowPass)
        {
            filters[n] = &drums.shaker.lowpass;
            inputs[n] = drums.shaker.out;
            shakerBlock = blocks[n++];
        }
        ResonantFilter::processLowPassBatch (filters, inputs, blocks, n);
        // Lead blocks come first and chords follow, so two copies split the batch again.
        std::memcpy (lead.filteredBlocks, blocks, (size_t) lead.lowPassCount * sizeof (blocks[0]));
        std::memcpy (chords.filteredBlocks, blocks + lead.lowPassCount,
                     (size_t) chords.lowPassCount * sizeof (blocks[0]));
    }
    drums.endRender (shakerBlock);
    lead.endProcess();
    // The drums have to be finished before this call, which takes their two gains together with
    // the lead's; the later mix calls take only their own part's.
    scaleAndMixMono16Buses (mainMix, drumGain, partGain[0][0], partGain[0][1], fxSend, drumReverbGain, partSend[0][0],
                            partSend[0][1], lead.output);

    chords.endProcess();
    mixMono16Buses (mainMix, partGain[1][0], partGain[1][1], fxSend, partSend[1][0], partSend[1][1], chords.output);

    bass.endProcess (bassBlock);
    mixMono16Buses (mainMix, partGain[2][0], partGain[2][1], fxSend, partSend[2][0], partSend[2][1], bass.output);

    // The effects work on 16 samples for each block of 32 frames, so the decimator halves the
    // sends first.
    int16_t reverbIn[16], delayIn[16], left[16], right[16], delayed[16];
    decimator.process (fxSend, reverbIn, delayIn);
    reverb.process (reverbIn, noise.noiseBlock[0], left, right);
    const int reverbLevel = currentMixerPatch != nullptr ? (*currentMixerPatch)[MixerParam::reverbLevel] : 0;
    const int delayLevel = currentMixerPatch != nullptr ? (*currentMixerPatch)[MixerParam::delayLevel] : 0;
    delay.process (delayIn, delayed);
    EffectReturn::addStereoAndMono (mainMix, reverbReturn, left, right, EffectReturn::reverbGain (reverbLevel),
                                    delayReturn, delayed, EffectReturn::delayGain (delayLevel));

    // The limiter runs last, once the effect returns are in the mix. The flag also decides the
    // layout of mainMix: stereo frames, or 32 mono values in a row.
    if (stereo)
        masterStereo();
    else
        masterMono();
}
