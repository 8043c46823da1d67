#pragma once

#include "audio/engine/EnvelopeWithGate.h"
#include "audio/engine/MultiWaveOscillator.h"
#include "audio/engine/ResonantFilter.h"
#include "audio/engine/SamplePlayer.h"
#include "audio/engine/SynthPartEnvelopes.h"
#include "audio/engine/SynthPatch.h"
#include "audio/engine/SynthScratch.h"
#include "audio/engine/TripleRamp.h"

#include <cstdint>

/** One note of a synth part: two oscillators (or a sample player in place of
    the first), ring modulation and noise, three envelopes, a four-source
    modulation matrix, a plucked-string waveguide with a modulated echo tap
    and a resonant filter, rendered 32 samples at a time. */
struct SynthVoice
{
    static constexpr int numDestinations = 15;
    static constexpr int ringSize = 512;
    enum Source
    {
        touchSource = 0,
        ccASource = 1,
        ccBSource = 2,
        ccCSource = 3
    };

    TripleRamp osc1Ramps;
    TripleRamp osc2Ramps;
    // The ramps' rows, the voice's own: a ramp at rest need not write its row again.
    int16_t osc1Rows[3][32] = {};
    int16_t osc2Rows[3][32] = {};
    EnvelopeWithGate vca1;
    EnvelopeWithGate vca2;
    EnvelopeWithGate filterEnv;
    float lfoPhase = 0.0f;
    SamplePlayer samplePlayer;
    const stSampleSet* sampleSet = nullptr;
    MultiWaveOscillator osc1;
    MultiWaveOscillator osc2;
    float osc1Mix = 0.0f, osc2Mix = 0.0f, ringMix = 0.0f, noiseMix = 0.0f;
    float f1 = 0.0f, f2 = 0.0f;
    int32_t previousOsc1Amp = 0, previousOsc2Amp = 0, previousNoiseAmp = 0, previousRingAmp = 0;
    const int16_t* noiseRow = nullptr;
    SynthScratch* scratch = nullptr;
    ResonantFilter filter;
    float filterEnvDepth = 0.0f, filterKeyTracking = 0.0f, resonanceEnvDepth = 0.0f;
    int16_t* ring = nullptr;
    int32_t storedDelay = 0, storedTap = 0, waveguideLowpass = 0, dcBlocker = 0;
    int16_t regeneration = 0, dampingTarget = 0, previousDamping = 0, damping = 0, delayCompensation = 0;
    int16_t mixBackLevel = 0, echoLevel = 0, writeIndex = 32, limiterGain = 16384;
    uint8_t waveguideFlags = 7;
    float frequency = 0.0f, echoDepthFactor = 0.0f, pitchFactor = 1.0f;
    float mods[numDestinations] = {};
    // Destinations 9..14 offset the six ramps: their rows' offsets, converted when the value changes.
    static constexpr int firstRampDestination = 9;
    int16_t rampOffsets[numDestinations - firstRampDestination] = {};
    int16_t* partOutput = nullptr;
    int16_t mix[32] = {}; // the block's sources and waveguide, the filter's input
    int64_t blockEnergy = 0;
    const SynthPatch* patch = nullptr;
    float tuningBase = 6.875f;
    uint8_t sources[4] = {};
    uint8_t modDirty[numDestinations] = {};
    uint8_t active = 0;
    float lfoRateOffset = 0.12f, lfoRateScale = 0.04f;

    /** Wires the voice to its buffers and its part's shared envelope settings. */
    void init (SynthScratch* scratchBuffers, int16_t* ringBuffer, SynthPartEnvelopes* envelopes,
               const int16_t* noiseRow0, int16_t* output, SampleRequestQueue* queue) noexcept;

    void setPatch (const SynthPatch* newPatch, const stSampleSet* set) noexcept;
    void computeMods() noexcept;
    void attack (int note, int velocity, bool doubled) noexcept;
    void release (int velocity) noexcept;
    void process (bool overwrite) noexcept;
    /** process() in two steps, so a part can filter its voices side by side:
        everything before the filter into mix (false without a patch: then
        nothing else happens), and after the filter the check that ends a
        voice which has faded out. */
    bool renderSource() noexcept;
    /** renderSource() of several voices (rendered[i] its result for
        voices[i]), their oscillators' integrators and loop damping computed
        side by side in vector lanes where the processor has them: the same
        states and blocks as renderSource() on each voice in turn. */
    static void renderSources (SynthVoice* const* voices, bool* rendered, int count) noexcept;
    void finishBlock() noexcept;
    int patchFilterMode() const noexcept { return patch != nullptr ? (*patch)[SynthParam::filterMode] : 0; }
    void clear() noexcept;

    /** The bend factor: the oscillators glide to the bent frequencies. */
    void setPitchFactor (float factor) noexcept;
    /** A new touch (source 0) or controller value (1..3): its slots' destinations are marked. */
    void setSource (int source, uint8_t value) noexcept;
    void markSource (int source) noexcept;

    bool isActive() const noexcept { return active != 0; }

private:
    SynthPartEnvelopes* envelopeParams = nullptr;
    float baseValue (int destination) const noexcept;
    float appliedValue (int destination, int16_t amount) const noexcept;
    void storeMod (int destination, float value) noexcept;
    /** A block of the waveguide's loop, laid out before the sources render:
        where its taps lie and, when none waits for this block's writes, the
        taps themselves, so their damping can run beside the oscillators. */
    struct LoopBlock
    {
        int32_t pos0 = 0, inc = 0, hStep = 0;
        bool feeding = false; // past the first fill: the loop feeds back
        bool ahead = false;   // taps holds the block's taps, read before any write
        bool damped = false;  // the damped taps are in the ring already
        int32_t taps[32];
    };

    /** A block between renderSource()'s steps: beginSource() leaves the
        oscillators' waveforms shaped and their integrators waiting, so that
        several voices' integrators can run side by side before endSource(). */
    struct PendingBlock
    {
        MultiWaveOscillator::Shaped shaped[2];
        LoopBlock loop;
        int32_t amp1 = 0, amp2 = 0, ampRing = 0, ampNoise = 0, newDelay = 0, newTap = 0;
        int16_t newDamping = 0;
        bool silentMix = false;
        bool integratorsWaiting = false;
        bool outputsAside = false; // the oscillators' outputs wait in outputs, not in the scratch
        int16_t outputs[2][32];
    };
    PendingBlock pending;

    /** The loop's length in Q14 for the waveguide pitch byte and the bits of pitchFactor and frequency. */
    struct LoopLength
    {
        int wgPitch = -1;
        uint32_t pitchBits = 0, frequencyBits = 0;
        int32_t length = 0;
    };
    LoopLength loopLength;

    /** The parts of a block's set-up that change only while an envelope
        moves or an input changes: the four source levels and the resonance
        (the two vca envelopes), the cutoff (the filter envelope, the pitch)
        and the loop's delay and damping, each with the inputs it was worked
        out from that are not otherwise watched. A new modulation value clears valid. */
    struct SteadySetup
    {
        enum : uint8_t
        {
            levelsValid = 1,
            cutoffValid = 2
        };
        int32_t amp1 = 0, amp2 = 0, ampRing = 0, ampNoise = 0, ampsOr = 0, newDelay = 0;
        int16_t newDamping = 0, cutoff = 0, resonance = 0, dampingTarget = -1, delayCompensation = 0;
        uint8_t envSelect = 0, mode = 0, valid = 0;
    };
    SteadySetup steady;
    /** Step the vca envelopes / the filter envelope, and work out their parts of steady. */
    void setLevels (int sel, int mode) noexcept;
    void setCutoff() noexcept;
    /** The loop's length for the pitch, and from it steady's delay and damping. */
    void setLoopDelay (uint32_t pitchBits, uint32_t frequencyBits) noexcept;

    bool beginSource() noexcept;
    void endSource() noexcept;
    void mixSources (int32_t amp1, int32_t amp2, int32_t ampRing, int32_t ampNoise) noexcept;
    void planLoop (int32_t newDelay, int16_t newDamping, LoopBlock& block) noexcept;
    /** The waiting integrators, with the loop's damping beside them when its taps are read ahead. */
    void oscillatorsWithDamping (bool keepOutput, LoopBlock& block) noexcept;
    /** Two to eight voices' waiting integrators and dampings in vector lanes (AVX2). */
    static void integrateSideBySide (SynthVoice* const* waiting, int n) noexcept;
    int64_t renderWaveguide (LoopBlock& block, int32_t newDelay, int16_t newDamping, int32_t newTap,
                             bool silentMix) noexcept;
    /** The loop's damping where it did not run beside the oscillators, its
        taps where they wait for the block's writes, and the feedback: the sum
        of the magnitudes of the loop's output. */
    int32_t feedLoop (const LoopBlock& block, int32_t fb, bool fadeIn, bool silentMix, bool avx2) noexcept;
};
