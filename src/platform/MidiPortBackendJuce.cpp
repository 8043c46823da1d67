/*
 * Adapts JUCE's MIDI devices to the backend interface. Listing converts JUCE's device records to
 * PortInfo afresh on each call, and opening wraps the JUCE device in a small owning object that
 * forwards each call to it.
 */
#include "platform/MidiPortBackendJuce.h"

namespace
{
juce::Array<MidiPortBackend::PortInfo> toInfos (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::Array<MidiPortBackend::PortInfo> result;
    for (auto& d : devices)
        result.add ({ d.name, d.identifier });
    return result;
}

// Forwards without a null check, so it must be given an opened device; openInput makes sure of
// that. Destroying the wrapper destroys the device and so closes the port.
class JuceInput : public MidiPortBackend::InputPort
{
public:
    explicit JuceInput (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
    void start() override { input->start(); }
    void stop() override { input->stop(); }
    juce::String getName() const override { return input->getName(); }
    juce::String getIdentifier() const override { return input->getIdentifier(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

// The output counterpart, with the same need for a non-null device.
class JuceOutput : public MidiPortBackend::OutputPort
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    juce::String getName() const override { return output->getName(); }
    juce::String getIdentifier() const override { return output->getIdentifier(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<MidiPortBackend::PortInfo> MidiPortBackendJuce::getInputs()
{
    return toInfos (juce::MidiInput::getAvailableDevices());
}

juce::Array<MidiPortBackend::PortInfo> MidiPortBackendJuce::getOutputs()
{
    return toInfos (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiPortBackend::InputPort> MidiPortBackendJuce::openInput (const juce::String& identifier,
                                                                            juce::MidiInputCallback* callback)
{
    // The device keeps the bare callback pointer, so the callback must outlive the returned port.
    // No messages flow until start is called.
    auto input = juce::MidiInput::openDevice (identifier, callback);
    if (input == nullptr)
        return nullptr;
    return std::make_unique<JuceInput> (std::move (input));
}

std::unique_ptr<MidiPortBackend::OutputPort> MidiPortBackendJuce::openOutput (const juce::String& identifier)
{
    auto output = juce::MidiOutput::openDevice (identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceOutput> (std::move (output));
}
