#pragma once

#include "platform/MidiPortBackend.h"

/** The MIDI port backend over JUCE's MidiInput and MidiOutput (ALSA here). */
class MidiPortBackendJuce : public MidiPortBackend
{
public:
    MidiPortBackendJuce() = default;

    juce::Array<PortInfo> getInputs() override;
    juce::Array<PortInfo> getOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPortBackendJuce)
};
