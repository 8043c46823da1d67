/*
 * Gives JUCE an audio device that exists only as state: open stores the channels, rate and buffer
 * size, and the getters report them back. The type creates the device by name, and start and stop
 * do no more than register or drop the callback and notify it. Closing or destroying the device
 * stops it first, so a playing callback still hears its stop.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** An audio device type with one device that opens without hardware, for
    machines without a sound card. Its callback is told about start and stop
    but never called with audio. */
class DummyAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* dummyTypeName = "Dummy";
    static constexpr const char* dummyDeviceName = "Dummy Device";

    DummyAudioDeviceType() : juce::AudioIODeviceType (dummyTypeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { dummyDeviceName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        /* An empty name means that the direction is not used, so only a non-empty unknown name is
           refused. With out empty and in "Dummy Device", the device is made and named after the
           input. */
        if ((out.isNotEmpty() && out != dummyDeviceName) || (in.isNotEmpty() && in != dummyDeviceName))
            return nullptr;
        return new Device (out.isNotEmpty() ? out : in);
    }

    /** The device; other test device types build on it. */
    class Device : public juce::AudioIODevice
    {
    public:
        explicit Device (const juce::String& name, const juce::String& type = dummyTypeName)
            : juce::AudioIODevice (name, type)
        {
        }
        /* A derived part is already gone here, so this runs Device::close and not an override. A
           subclass with its own closing work has to do it in its own destructor. */
        ~Device() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
        juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate,
                           int bufferSize) override
        {
            inputs = ins;
            outputs = outs;
            /* Zero or less picks the default: rate 0 and size 0 open at 44100 Hz with 512 frames.
               Other values are taken as given, even if the lists above lack them. */
            sampleRate = rate > 0 ? rate : 44100.0;
            bufferSamples = bufferSize > 0 ? bufferSize : 512;
            opened = true;
            return {};
        }
        void close() override
        {
            stop();
            opened = false;
        }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* cb) override
        {
            /* A second start while playing is ignored, and the first callback stays. It is stored
               before it is notified, so isPlaying is already true inside audioDeviceAboutToStart. */
            if (cb != nullptr && callback == nullptr)
            {
                callback = cb;
                callback->audioDeviceAboutToStart (this);
            }
        }
        void stop() override
        {
            /* The member is cleared before the callback is told, so a repeated stop, such as the
               one in close after an explicit stop, notifies nobody twice. */
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return bufferSamples; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return outputs; }
        juce::BigInteger getActiveInputChannels() const override { return inputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    protected:
        juce::BigInteger inputs, outputs;
        double sampleRate = 44100.0;
        int bufferSamples = 512;
        bool opened = false;
        /* Not owned; it is non-null exactly while the device plays. */
        juce::AudioIODeviceCallback* callback = nullptr;
    };
};
