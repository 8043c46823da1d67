#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <vector>

/** The audio source that records: in the audio callback it measures each
    input block, hands it to the threaded file writer while recording,
    outputs silence and publishes the block's level for the meter. */
class SampleRecorder : public juce::AudioSource
{
public:
    /** The level of one block, as the meter reads it. */
    struct LevelSnapshot
    {
        float peak = 0.0f;
        float rms = 0.0f;
        float seconds = 0.0f;
        bool recording = false;
    };

    /** Records into the writer, which takes fileChannels channels; channels
        the blocks do not carry are written as silence. */
    SampleRecorder (juce::AudioFormatWriter::ThreadedWriter* writer, int fileChannels);
    ~SampleRecorder() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The slot the audio thread wrote last. */
    LevelSnapshot latestSnapshot() const noexcept { return snapshots[(size_t) (1 - writeIndex.load())]; }

    juce::AudioFormatWriter::ThreadedWriter* writer;
    std::atomic<bool> recording { false };
    double sampleRate = 0.0;
    int samplesRecorded = 0;
    std::array<LevelSnapshot, 2> snapshots {};
    std::atomic<int> writeIndex { 0 };

    /** The largest block the writer's FIFO can take. */
    static constexpr int fifoFrames = 16384;

private:
    std::vector<const float*> channelPointers;
    std::vector<float> silence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRecorder)
};
