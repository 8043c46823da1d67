#pragma once

#include "support/DummyAudioDeviceType.h"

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

    class Device : public DummyAudioDeviceType::Device
    {
    public:
        explicit Device (const Settings& s)
            : DummyAudioDeviceType::Device (VirtualAudioDeviceType::deviceName, VirtualAudioDeviceType::typeName),
              settings (s)
        {
        }

        juce::StringArray getInputChannelNames() override { return { "In 1", "In 2", "In 3", "In 4" }; }
        double getCurrentSampleRate() override
        {
            return settings.reportedRate >= 0 ? settings.reportedRate : sampleRate;
        }
        int getCurrentBitDepth() override { return settings.bitDepth; }

        /** Runs blocks through the callback: every active input plays the
            sine, continuing where the last block ended. */
        void pump (int blocks)
        {
            const int numIns = inputs.countNumberOfSetBits(), numOuts = outputs.countNumberOfSetBits();
            juce::AudioBuffer<float> in (juce::jmax (1, numIns), bufferSamples),
                out (juce::jmax (1, numOuts), bufferSamples);
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < bufferSamples; ++i)
                {
                    const auto v = settings.amplitude *
                                   (float) std::sin (2.0 * juce::MathConstants<double>::pi * settings.frequency *
                                                     (double) framesPlayed++ / sampleRate);
                    for (int c = 0; c < numIns; ++c)
                        in.setSample (c, i, v);
                }
                out.clear();
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (
                        in.getArrayOfReadPointers(), numIns, out.getArrayOfWritePointers(), numOuts, bufferSamples, {});
                ++outputBlocks;
            }
        }

        const Settings& settings;
        juce::int64 framesPlayed = 0;
        std::atomic<int> outputBlocks { 0 };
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
