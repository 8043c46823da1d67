#pragma once

#include "device/link/MidiIo.h"
#include "device/state/LumoMode.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class EngineAudioSource;

/** Plays the instrument's live MIDI on the sample page's engine host while a
    freshly imported sample is auditioned: routes the engine (behind a
    resampler) to the shared audio device, feeds every message to the engine
    part that holds the sample (the mono synth of part 2 while the host is in
    mono mode, else the polyphonic synth of part 0), follows the
    instrument's active part and tears it all down when the audition ends.

    Messages arrive on the MIDI input thread and, for preview notes, on the
    message thread; they reach the engine through the host's MIDI queue,
    which the rendering thread drains before each block, so the engine never
    sees a message while it renders. */
class SampleAuditionController : public MidiIo::MidiListenerType
{
public:
    static constexpr int numChannels = 2;

    SampleAuditionController (juce::AudioSourcePlayer& player, EngineAudioSource& engine);
    ~SampleAuditionController() override;

    void midiCallback (const juce::MidiMessage& message) override;

    /** Starts playing the engine on the shared audio device's current device
        for the part; false (logged) when there is no device or it reports no
        sample rate. True at once while already auditioning, with the
        player given back its source when something else took it. */
    bool startAuditioning (LumoMode::ModeId part);

    /** Follows the instrument's active part while auditioning: Bass plays on
        the mono synth, every other part on the polyphonic synth. */
    void changeAuditionMode (LumoMode::ModeId mode);

    /** Ends the audition; does nothing when none runs. */
    void stopAuditioning();

    bool isAuditioning() const noexcept { return auditioning.load(); }
    int getCurrentMode() const noexcept { return currentMode.load(); }

    /** The engine part the audition plays. */
    int auditionPart() const noexcept;

    /** The shared audio device manager the audition plays through. */
    juce::SharedResourcePointer<juce::AudioDeviceManager> deviceManager;
    juce::AudioSourcePlayer* player;
    EngineAudioSource* engineHost;
    juce::ResamplingAudioSource resampler;

private:
    std::atomic<bool> auditioning { false };
    std::atomic<int> currentMode { LumoMode::Invalid };
    std::atomic<uint8_t> runningStatus[4] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleAuditionController)
};
