#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cmath>
#include <functional>

/** An audio device type for machines without a sound card, behind the
    shared AudioDeviceManager the way the real ALSA devices are: its device
    plays a sine into its inputs and counts the blocks its outputs receive.
    Blocks run only when a test pumps them, on the thread that pumps. */
class VirtualAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Virtual";
    static constexpr const char* deviceName = "Virtual Device";

    /** What the next opened device reports and plays. */
    struct Settings
    {
        double reportedRate = -1.0; // < 0: the rate it was opened at
        int bitDepth = 24;
        float frequency = 440.0f;
        float amplitude = 0.5f;
    };

    class Device : public juce::AudioIODevice
    {
    public:
        Device (const Settings& s)
            : juce::AudioIODevice (VirtualAudioDeviceType::deviceName, VirtualAudioDeviceType::typeName), settings (s)
        {
        }
        ~Device() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
        juce::StringArray getInputChannelNames() override { return { "In 1", "In 2", "In 3", "In 4" }; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
        {
            inputs = ins;
            outputs = outs;
            openedRate = rate > 0 ? rate : 48000.0;
            blockSize = size > 0 ? size : 512;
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
            if (cb != nullptr && callback == nullptr)
            {
                callback = cb;
                callback->audioDeviceAboutToStart (this);
            }
        }
        void stop() override
        {
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return blockSize; }
        double getCurrentSampleRate() override { return settings.reportedRate >= 0 ? settings.reportedRate : openedRate; }
        int getCurrentBitDepth() override { return settings.bitDepth; }
        juce::BigInteger getActiveOutputChannels() const override { return outputs; }
        juce::BigInteger getActiveInputChannels() const override { return inputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        /** Runs blocks through the callback: every active input plays the
            sine, continuing where the last block ended. */
        void pump (int blocks)
        {
            const int numIns = inputs.countNumberOfSetBits(), numOuts = outputs.countNumberOfSetBits();
            juce::AudioBuffer<float> in (juce::jmax (1, numIns), blockSize), out (juce::jmax (1, numOuts), blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto v = settings.amplitude
                                   * (float) std::sin (2.0 * juce::MathConstants<double>::pi * settings.frequency
                                                       * (double) framesPlayed++ / openedRate);
                    for (int c = 0; c < numIns; ++c)
                        in.setSample (c, i, v);
                }
                out.clear();
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), numIns,
                                                                out.getArrayOfWritePointers(), numOuts, blockSize, {});
                ++outputBlocks;
            }
        }

        const Settings& settings;
        juce::BigInteger inputs, outputs;
        double openedRate = 48000.0;
        int blockSize = 512;
        bool opened = false;
        juce::int64 framesPlayed = 0;
        std::atomic<int> outputBlocks { 0 };
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    VirtualAudioDeviceType() : juce::AudioIODeviceType (typeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { deviceName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        if ((out.isNotEmpty() && out != deviceName) || (in.isNotEmpty() && in != deviceName))
            return nullptr;
        return new Device (settings);
    }

    Settings settings;

    /** Makes the virtual device the manager's current device with the
        inputs (a bit mask) and two outputs at the rate; the type is added
        once and keeps the settings given here. */
    static Device* open (juce::AudioDeviceManager& manager, const Settings& s, int inputMask = 0b11,
                         double rate = 48000.0)
    {
        VirtualAudioDeviceType* type = nullptr;
        for (auto* t : manager.getAvailableDeviceTypes())
            if (t->getTypeName() == typeName)
                type = dynamic_cast<VirtualAudioDeviceType*> (t);
        if (type == nullptr)
        {
            auto added = std::make_unique<VirtualAudioDeviceType>();
            type = added.get();
            manager.addAudioDeviceType (std::move (added));
        }
        type->settings = s;
        manager.setCurrentAudioDeviceType (typeName, true);

        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = deviceName;
        setup.outputDeviceName = deviceName;
        setup.sampleRate = rate;
        setup.bufferSize = 512;
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.inputChannels = juce::BigInteger (inputMask);
        setup.outputChannels = juce::BigInteger (0b11);
        manager.setAudioDeviceSetup (setup, true);
        return dynamic_cast<Device*> (manager.getCurrentAudioDevice());
    }
};
