#pragma once

#include "support/LoopbackMidiBackend.h"
#include "support/SimulatedInstrument.h"

/** The simulated instrument behind a pair of loopback MIDI ports: frames
    arrive and leave as SysEx messages. Its seven-in-eight coding is a
    separate bit-stream implementation, so it checks the link's packer
    instead of mirroring it. */
class SimulatedMidiInstrument : public SimulatedInstrument
{
public:
    /** Plugs an input and an output named portName into backend. */
    SimulatedMidiInstrument (LoopbackMidiBackend& backend, const juce::String& portName,
                             const juce::String& identifierStem);
    ~SimulatedMidiInstrument() override;

    juce::String getInputIdentifier() const { return stem + "-in"; }   // the application reads this one
    juce::String getOutputIdentifier() const { return stem + "-out"; } // the application writes this one

    void unplug();
    void plug();

    /** Sends any MIDI message (notes, controllers) to the application. */
    void sendMidi (const juce::MidiMessage& message);

    /** SysEx messages received, whole. */
    std::vector<juce::MidiMessage> getSysExReceived() const;

    static std::vector<uint8_t> encodeSysEx (const std::vector<uint8_t>& frame);
    static std::vector<uint8_t> decodeSysEx (const uint8_t* message, size_t size);

private:
    LoopbackMidiBackend& backend;
    const juce::String name, stem;
    mutable std::mutex sysexLock;
    std::vector<juce::MidiMessage> sysexReceived;
};
