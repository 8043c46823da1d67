#pragma once

#include "audio/sampling/SampleRecorder.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

/** One recording at a time of the shared audio device's input into a WAV
    file named by the recording time in the recording temporary folder: picks
    and creates the file, checks the device, builds the WAV writer with its
    "Sample recorder" thread, attaches a SampleRecorder to the page's audio
    player, and undoes all of it when recording stops. Message thread only. */
class SampleRecordController : public juce::ChangeBroadcaster
{
public:
    explicit SampleRecordController (juce::AudioSourcePlayer& player);
    ~SampleRecordController() override;

    /** False leaves the reason in errorMessage. */
    bool startRecording();

    /** Completes the file; false when nothing was recording. */
    bool stopRecording();

    /** Deletes the recording temporary folder with everything in it. */
    void cleanupTempDirectory();

    bool isRecording() const noexcept { return recorder != nullptr && recorder->recording.load(); }

    /** The first free name for a recording made at the given time in the
        folder: "%Y-%m-%d-%H-%M.wav", then with "-1", "-2", ... appended. The
        clock is read again for every candidate. */
    static juce::File chooseRecordingFile (const juce::File& folder, const std::function<juce::Time()>& now);

    std::unique_ptr<SampleRecorder> recorder;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::AudioSourcePlayer& player;
    juce::File recordedFile;
    juce::TimeSliceThread writerThread { "Sample recorder" };
    juce::String errorMessage;

    /** The clock the file name is read from. */
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };

    static constexpr int fifoFrames = SampleRecorder::fifoFrames;

private:
    bool fail (const juce::String& text);

    juce::SharedResourcePointer<juce::AudioDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRecordController)
};
