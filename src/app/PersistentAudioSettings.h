#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Saves the audio device set-up that the user chose to "audio.properties"
    whenever the process-wide audio device manager reports a change, so the
    next start can restore it. */
class PersistentAudioSettings : public juce::ChangeListener
{
public:
    PersistentAudioSettings();
    ~PersistentAudioSettings() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& getAudioDeviceManager() { return *audioDeviceManager; }

private:
    juce::SharedResourcePointer<juce::AudioDeviceManager> audioDeviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PersistentAudioSettings)
};
