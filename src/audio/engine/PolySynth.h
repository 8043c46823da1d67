#pragma once

#include "audio/engine/ChannelMIDIStates.h"
#include "audio/engine/EngineMath.h"
#include "audio/engine/SynthVoice.h"
#include "audio/engine/VoiceDeclicker.h"

#include <cstdint>
#include <cstring>

/** A polyphonic synth part: one note per voice, a retriggered note keeps its
    voice, otherwise a free voice or else the oldest one is taken; sustain and
    sostenuto per channel and globally on channel 0. */
template <int N>
struct PolySynth
{
    ChannelMIDIStates states;
    SynthVoice voices[N];
    VoiceDeclicker declicker;
    int16_t age[N];
    uint8_t note[N];
    uint8_t channel[N];
    uint8_t holdMask[N];
    int16_t ageCounter = 1;

    int16_t output[32] = {};
    int16_t declickBuffer[32] = {};
    int16_t rings[N][SynthVoice::ringSize] = {};
    SynthPartEnvelopes envelopes;

    void init (SynthScratch* scratch, const int16_t* noiseRow0, SampleRequestQueue* queue) noexcept
    {
        declicker.buffer = declickBuffer;
        for (int i = 0; i < N; ++i)
            voices[i].init (scratch, rings[i], &envelopes, noiseRow0, output, queue);
        clear();
    }

    void setPatch (const SynthPatch* patch, const stSampleSet* set) noexcept
    {
        for (auto& v : voices)
            v.setPatch (patch, set);
    }

    void clear() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            voices[i].clear();
            note[i] = 255;
            age[i] = 0;
            holdMask[i] = 0;
            channel[i] = 0;
        }
        ageCounter = 1;
        states.reset();
        declicker.empty();
    }

    void attack (int n, int c, int v) noexcept
    {
        int chosen = -1;
        bool doubled = false;
        for (int i = 0; i < N; ++i)
        {
            if (! voices[i].isActive() || note[i] != n)
                continue;
            if (channel[i] == c)
            {
                chosen = i;
                break;
            }
            doubled = true;
        }
        if (chosen < 0)
        {
            chosen = 0;
            for (int i = 0; i < N; ++i)
            {
                if (! voices[i].isActive())
                    age[i] = 0;
                if (age[i] < age[chosen])
                    chosen = i;
            }
        }
        SynthVoice& voice = voices[chosen];
        if (voice.isActive())
        {
            voice.process (true);
            declicker.capture (output);
        }
        channel[chosen] = (uint8_t) c;
        note[chosen] = (uint8_t) n;
        age[chosen] = ageCounter++;
        if (ageCounter == 32767)
            renumberAges();
        states.setVoiceBendAndCCs (voice, c);
        voice.attack (n, v, doubled);
        holdMask[chosen] = states.sostenutoMaskAtNoteOn (c);
    }

    void release (int n, int c, int v) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            if (note[i] != n || channel[i] != c)
                continue;
            if (states.holds (c, holdMask[i]))
                holdMask[i] |= 1;
            else
                voices[i].release (v);
        }
    }

    /** After a hold bit of channel c was cleared: releases what no hold keeps any more. */
    void releaseHold (int c) noexcept
    {
        if (states.sustainDown (0))
            return;
        for (int i = 0; i < N; ++i)
        {
            if ((holdMask[i] & 1) == 0 || (c != 0 && channel[i] != c))
                continue;
            if (! states.holds (channel[i], holdMask[i]))
                voices[i].release (0);
        }
    }

    void aftertouch (int c, int n, int v) noexcept
    {
        states.pressure[c] = (uint8_t) v;
        for (int i = 0; i < N; ++i)
            if (channel[i] == c && (n == 255 || note[i] == n))
                voices[i].setSource (SynthVoice::touchSource, (uint8_t) v);
    }

    void voicecc (int c, int k, int v) noexcept
    {
        states.controllers[k][c] = (uint8_t) v;
        for (int i = 0; i < N; ++i)
        {
            if (c != 0 && channel[i] != c)
                continue;
            const int other =
                c != 0 ? states.controllers[k][0] : (channel[i] != 0 ? states.controllers[k][channel[i]] : 0);
            voices[i].setSource (SynthVoice::ccASource + k, (uint8_t) (v + other));
        }
    }

    void pitchBend (int c, int value) noexcept
    {
        states.bend[c] = (int16_t) value;
        for (int i = 0; i < N; ++i)
            if (c == 0 || channel[i] == c)
                voices[i].setPitchFactor (states.pitchFactor (channel[i]));
    }

    /** Sets or clears a hold bit (sustain 1, sostenuto 2) of channel c; clearing releases what it held. */
    void setHold (int c, uint8_t bit, bool down) noexcept
    {
        if (down)
            states.hold[c] |= bit;
        else
        {
            states.hold[c] &= (uint8_t) ~bit;
            releaseHold (c);
        }
    }

    /** Every sounding voice, mixed into output in voice order: the first
        overwrites, the others add with saturation. The voices' low-pass
        filters run side by side; the sum is the same as voice by voice. */
    void process() noexcept
    {
        beginProcess();
        ResonantFilter::processLowPassBatch (lowPass, lowPassIn, filteredBlocks, lowPassCount);
        endProcess();
    }

    /** process() in two steps around the low-pass filters, which the engine
        may run together with another part's: beginProcess() renders every
        sounding voice up to its filter and lists the low-pass ones (lowPass,
        lowPassIn, lowPassCount); once they are filtered into filteredBlocks,
        endProcess() mixes the voices into output and ends those faded out. */
    void beginProcess() noexcept
    {
        SynthVoice::renderSources (sounding, rendered, listSounding (nullptr));
        listLowPass (rendered);
    }

    /** beginProcess() in steps, so the engine can render the sources of
        several parts' voices together (SynthVoice::renderSources), their
        integrators sharing vector lanes: listSounding() lists the voices to
        render, also into `into` unless that is null, and returns their
        count; listLowPass() takes renderSources' results for them. */
    int listSounding (SynthVoice** into) noexcept
    {
        soundingCount = 0;
        lowPassCount = 0;
        for (auto& v : voices)
            if (v.isActive())
            {
                if (into != nullptr)
                    into[soundingCount] = &v;
                sounding[soundingCount++] = &v;
            }
        return soundingCount;
    }

    void listLowPass (const bool* renderedVoices) noexcept
    {
        for (int i = 0; i < soundingCount; ++i)
        {
            SynthVoice& v = *sounding[i];
            rendered[i] = renderedVoices[i];
            if (rendered[i] && v.patchFilterMode() == 0)
            {
                lowPass[lowPassCount] = &v.filter;
                lowPassIn[lowPassCount++] = v.mix;
            }
        }
    }

    void endProcess() noexcept
    {
        if (soundingCount == 0)
        {
            std::memset (output, 0, sizeof (output));
            declicker.declick (output);
            return;
        }
        int nextLowPass = 0;
        for (int i = 0; i < soundingCount; ++i)
        {
            SynthVoice& v = *sounding[i];
            if (! rendered[i])
                continue;
            const int mode = v.patchFilterMode();
            if (mode == 0)
            {
                const int16_t* block = filteredBlocks[nextLowPass++];
                if (i == 0)
                    std::memcpy (output, block, sizeof (output));
                else
                    EngineMath::addSaturated32 (output, block);
            }
            else if (mode == 1)
            {
                i == 0 ? v.filter.processHP (v.mix, output) : v.filter.processHPAdd (v.mix, output);
            }
        }
        for (int i = 0; i < soundingCount; ++i)
            if (rendered[i])
                sounding[i]->finishBlock();
        declicker.declick (output);
    }

    // Filled by beginProcess().
    ResonantFilter* lowPass[N] = {};
    const int16_t* lowPassIn[N] = {};
    int16_t filteredBlocks[N][32] = {};
    int lowPassCount = 0;

    int activeVoices() const noexcept
    {
        int n = 0;
        for (const auto& v : voices)
            n += v.isActive() ? 1 : 0;
        return n;
    }

private:
    SynthVoice* sounding[N] = {};
    bool rendered[N] = {};
    int soundingCount = 0;

    void renumberAges() noexcept
    {
        int16_t ranks[N] = {};
        for (int i = 0; i < N; ++i)
        {
            if (age[i] < 1 || age[i] > 32766)
                continue;
            int16_t rank = 1;
            for (int j = 0; j < N; ++j)
                if (age[j] >= 1 && age[j] <= 32766 && (age[j] < age[i] || (age[j] == age[i] && j < i)))
                    ++rank;
            ranks[i] = rank;
        }
        for (int i = 0; i < N; ++i)
            if (age[i] >= 1 && age[i] <= 32766)
                age[i] = ranks[i];
        ageCounter = N + 1;
    }
};
