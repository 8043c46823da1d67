#pragma once

#include "audio/engine/ChannelMIDIStates.h"
#include "audio/engine/SynthVoice.h"
#include "audio/engine/VoiceDeclicker.h"

#include <cstdint>

/** The monophonic synth part: one voice and a stack of the last four held
    notes, last note priority; every new note retriggers the voice. */
struct MonoSynth
{
    static constexpr int stackSize = 4;

    ChannelMIDIStates states;
    SynthVoice voice;
    uint8_t notes[stackSize] = {};
    uint8_t channels[stackSize] = {};
    uint8_t flags[stackSize] = {};
    uint8_t count = 0;
    uint8_t lastVelocity = 0;
    VoiceDeclicker declicker;

    int16_t output[32] = {};
    int16_t declickBuffer[32] = {};
    int16_t ring[SynthVoice::ringSize] = {};
    SynthPartEnvelopes envelopes;

    void init (SynthScratch* scratch, const int16_t* noiseRow0, SampleRequestQueue* queue) noexcept;
    void setPatch (const SynthPatch* patch, const stSampleSet* set) noexcept { voice.setPatch (patch, set); }
    /** Voice cleared, stack emptied, channel states back to rest, declicker emptied. */
    void clear() noexcept;

    void noteOn (int n, int c, int v) noexcept;
    void release (int n, int c, int v) noexcept;
    void releaseHold (int c) noexcept;
    void setHold (int c, uint8_t bit, bool down) noexcept;
    void controller (int c, int k, int v) noexcept;
    void channelPressure (int c, int v) noexcept;
    void polyPressure (int c, int n, int v) noexcept;
    void pitchBend (int c, int value) noexcept;
    void process() noexcept;
    /** process() in two steps around the voice's low-pass filter, which the
        engine runs beside the polyphonic parts' filters: beginProcess()
        renders the voice up to its filter and is true when voice.filter is to
        low-pass voice.mix; endProcess() takes that filtered block (or
        nullptr) and finishes the part's output. */
    bool beginProcess() noexcept;
    /** beginProcess() in two steps, so the engine can render the voice's
        source together with other parts' voices (SynthVoice::renderSources):
        the voice to render, or null when it is silent; then whether it
        rendered, which gives what beginProcess() returns. */
    SynthVoice* soundingVoice() noexcept;
    bool sourceRendered (bool voiceRendered) noexcept;
    void endProcess (const int16_t* lowPassBlock) noexcept;

private:
    bool sounding = false, rendered = false;

    void captureTail() noexcept;
    void removeEntry (int i) noexcept;
};
