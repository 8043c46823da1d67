/*
 * Measures each input block, passes it to the file writer, silences it and publishes its level,
 * all inside the audio callback. Input and output share one buffer, so measuring and writing must
 * come before the clearing. The working arrays are allocated in the constructor, so the callback
 * itself allocates nothing.
 */
#include "audio/sampling/SampleRecorder.h"

#include <cmath>

// The pointer array has one entry more than the file has channels, and that last one stays null as
// the end mark. The silence is as long as the FIFO, which is also the largest block written.
SampleRecorder::SampleRecorder (juce::AudioFormatWriter::ThreadedWriter* w, int fileChannels)
    : writer (w), channelPointers ((size_t) juce::jmax (1, fileChannels) + 1, nullptr),
      silence ((size_t) fifoFrames, 0.0f)
{
}

SampleRecorder::~SampleRecorder() = default;

void SampleRecorder::prepareToPlay (int, double rate)
{
    sampleRate = rate;
}

void SampleRecorder::releaseResources()
{
    sampleRate = 0.0;
}

void SampleRecorder::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const int start = info.startSample;
    const int count = info.numSamples;
    const int channels = buffer.getNumChannels();
    const bool cleared = buffer.hasBeenCleared();

    float peak = 0.0f;
    double rms = 0.0;
    if (! cleared && count > 0)
    {
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, start, count));

        // The RMS comes from the first channel alone, while the peak covers all channels.
        if (channels > 0)
        {
            double sum = 0.0;
            const float* data = buffer.getReadPointer (0, start);
            for (int i = 0; i < count; ++i)
                sum += (double) data[i] * (double) data[i];
            rms = std::sqrt (sum / (double) count);
        }
    }

    // Read once, so that the writing and the published flag agree for the whole block even if the
    // flag changes meanwhile.
    const bool isRecording = recording.load();
    if (isRecording)
    {
        samplesRecorded += count;
        if (count > 0 && writer != nullptr)
        {
            // The file may have more channels than the block carries (gaps in
            // the active inputs); those get silence, never memory beyond the
            // block's channels. A block larger than the FIFO cannot be taken.
            const size_t fileChannels = channelPointers.size() - 1;
            for (size_t c = 0; c < fileChannels; ++c)
                channelPointers[c] =
                    (int) c < channels && ! cleared ? buffer.getReadPointer ((int) c, start) : silence.data();
            if (count <= fifoFrames)
                writer->write (channelPointers.data(), count);
        }
    }

    buffer.clear (start, count);

    // The block's level goes into the slot that latestSnapshot is not reading, and only then does
    // the index flip. With index 0, slot 0 is filled, the index becomes 1 and readers get slot 0.
    const int slot = writeIndex.load();
    snapshots[(size_t) slot] = { juce::jmin (peak, 1.0f), (float) juce::jmin (rms, 1.0),
                                 sampleRate > 0.0 ? (float) (samplesRecorded / sampleRate) : 0.0f, isRecording };
    writeIndex.store (1 - slot);
}
