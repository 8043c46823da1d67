#pragma once

#include "audio/engine/AudioEngine.h"
#include "audio/engine/KitPatch.h"
#include "audio/engine/LockFreeQueue.h"
#include "audio/engine/MixerPatch.h"
#include "audio/engine/SynthPatch.h"
#include "audio/sampling/SampleSetManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

/** Hosts the sound engine as an audio source, in an audio callback or
    offline at any block size. Owns the engine, the five patch blocks, the
    four sample-set managers and the engine state tree, and carries every
    change made on other threads to the rendering thread: patch blocks by the
    update-flag word (a changed block is copied when its bit is taken), MIDI
    and jobs through lock-free queues drained block by block, sample sets by
    a hand-off that waits a bounded time for the renderer. */
class EngineAudioSource : public juce::AudioSource, private juce::Timer
{
public:
    static constexpr int engineVersionMajor = 1;
    static constexpr int engineVersionMinor = 12;
    /** How long a sample-set hand-off waits for the rendering thread. */
    static constexpr int handOffTimeoutMs = 250;

    EngineAudioSource();
    ~EngineAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The update bits a block took, with the hand-off numbers read after them. */
    struct TakenUpdates
    {
        uint16_t bits = 0;
        uint32_t handOffs[4] {};
    };
    /** Applies the changes named by the update flags (rendering thread):
        applyUpdates (takeUpdates()). */
    void doPartUpdates() noexcept;
    /** The two steps of doPartUpdates, apart so that a test can put a
        hand-off between them as another thread may. */
    TakenUpdates takeUpdates() noexcept;
    void applyUpdates (const TakenUpdates& taken) noexcept;
    void setPluginMonoMode (bool mono);
    /** Queues work for the rendering thread; runs it at once while stopped.
        False when the renderer made no room within the hand-off's bound (a
        renderer that stopped calling): the job is dropped. */
    bool addJob (std::function<void()> job);
    /** Hands a new sample set of a part to the engine; true once the engine plays it. */
    bool handOffSampleSet (int part, const stSampleSet* set, const short** sampleData);

    /** The sample value of one step of the engine's 32-bit frames (2^-31). */
    static constexpr float frameScale = 4.656612873077393e-10f;
    /** The engine's interleaved stereo frames as the buffer's samples from
        offset on; the right channel only when stereo. */
    static void deliver (const juce::AudioSourceChannelInfo& info, int offset, const int32_t* frames, int count,
                         bool stereo) noexcept;

    /** Queues one MIDI channel message for a part, from any thread; it is
        applied before the next rendered block. False when the queue is full. */
    bool postMidiMessage (int part, const uint8_t* bytes, int length) noexcept;

    /** Writes patch bytes from any thread and marks the part for update. */
    void writePatchBytes (int part, int firstByte, const uint8_t* bytes, int count) noexcept;
    uint8_t readPatchByte (int part, int index) const noexcept;
    /** ORs update bits (bit p: block of part p changed). */
    void markForUpdate (uint16_t bits) noexcept { updateFlags.fetch_or (bits, std::memory_order_acq_rel); }

    void readPatchValueTree (int part, juce::ValueTree tree, juce::String samplePath);
    static bool checkCompatibility (juce::ValueTree patch);
    /** The parameter mirror: this application attaches no parameter set, so these do nothing. */
    void updatePluginParametersFromPatch (int part);
    void updatePluginParameter (int part, int byteIndex, int minimum, const uint8_t* byte);
    void parameterChanged (const juce::String& id, float value);

    juce::ValueTree engineState { "NuvrasolAudioEngine" };
    AudioEngine engine;
    SynthPatch synthPatches[3];
    KitPatch kitPatch;
    MixerPatch mixerPatch;
    std::atomic<bool> monoMode { false };
    bool outputWasStereo = true;
    std::atomic<bool> monoWarningPending { false };
    std::atomic<uint16_t> updateFlags { 0x00FF };
    /** Per part, the number of the last sample-set hand-off asked for and of
        the last one the rendering thread applied: it echoes the number it
        read after taking the part's sample bits, so that an update carrying
        only patch bits never confirms a hand-off. */
    std::atomic<uint32_t> handOffRequested[4] {};
    std::atomic<uint32_t> handOffApplied[4] {};
    /** Whether the engine has applied every sample set handed to the part. */
    bool allHandOffsApplied (int part) const noexcept;
    std::atomic<bool> audioRunning { false };
    std::atomic<std::thread::id> audioThread {};
    std::atomic<const stSampleSet*> pendingSampleSets[4] {};
    std::atomic<const short**> pendingSampleData[4] {};
    juce::OwnedArray<SampleSetManager> sampleSetManagers;
    int32_t leftoverFrames[64] {};
    int32_t numLeftoverFrames = 0;
    std::function<void (const juce::String&)> onMessage;

private:
    struct MidiMessage
    {
        uint8_t part = 0, status = 0, data[2] {}, length = 0;
    };
    struct Job
    {
        std::function<void()> run;
    };

    void timerCallback() override;
    void report (const juce::String& text) const;
    bool onAudioThread() const noexcept;
    void applySampleSlot (int part, const stSampleSet* set, const short** data) noexcept;
    void copyBlockForEngine (int part) noexcept;
    void drainMidi() noexcept;
    bool loadSynth (int part, const juce::ValueTree& sound);
    bool loadKit (const juce::ValueTree& sound);
    bool loadMixer (const juce::ValueTree& sound);
    void storeBlock (int part, const uint8_t* bytes, int count) noexcept;
    void loadSampleSet (int part, const juce::ValueTree& sound, const juce::String& samplePath);

    // The blocks the engine reads: copies taken when a part's update bit is applied.
    SynthPatch engineSynthPatches[3];
    KitPatch engineKitPatch;
    MixerPatch engineMixerPatch;
    LockFreeQueue<MidiMessage, 1024> midiQueue;
    LockFreeQueue<Job, 64> jobQueue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineAudioSource)
};
