#pragma once

#include "platform/MidiPortBackend.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

/** An in-process MIDI port backend for tests: the test plugs and unplugs
    virtual ports by name and identifier, sends messages from a device to
    the application's open inputs (delivered in order on the backend's own
    input thread, as a platform's MIDI input thread would) and receives
    what the application sends to an output. Installs itself as the
    current backend while it lives. */
class LoopbackMidiBackend : public MidiPortBackend, private juce::Thread
{
public:
    /** A message the application sent, with the output's identifier. */
    struct Sent
    {
        juce::String identifier;
        juce::MidiMessage message;
    };

    LoopbackMidiBackend();
    ~LoopbackMidiBackend() override;

    // Devices --------------------------------------------------------------
    void plugInput (const juce::String& name, const juce::String& identifier);
    void plugOutput (const juce::String& name, const juce::String& identifier);
    /** An input and an output of one device, both named name; identifiers
        are identifierStem + "-in" and identifierStem + "-out". */
    void plugDevice (const juce::String& name, const juce::String& identifierStem);
    void unplug (const juce::String& identifier);
    void unplugAll();
    /** Replaces the whole list (to test reordering). */
    void setInputs (const std::vector<PortInfo>& ports);
    void setOutputs (const std::vector<PortInfo>& ports);
    /** Makes opening this identifier fail. */
    void setOpenFails (const juce::String& identifier, bool fails);

    // Traffic --------------------------------------------------------------
    /** Delivers message to every started input open on identifier. */
    void sendFromDevice (const juce::String& identifier, const juce::MidiMessage& message);

    /** Called for every message the application sends, on the sending thread. */
    std::function<void (const juce::String& identifier, const juce::MidiMessage& message)> onMessageToDevice;

    std::vector<Sent> getSent() const;
    int countSent (const juce::String& identifier) const;
    void clearSent();

    int countOpenInputs (const juce::String& identifier) const;
    int countOpenOutputs (const juce::String& identifier) const;

    /** Waits (bounded) until every message sent from a device was delivered. */
    bool waitUntilDelivered (int timeoutMs) const;

    // MidiPortBackend --------------------------------------------------------
    juce::Array<PortInfo> getInputs() override;
    juce::Array<PortInfo> getOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;

    class LoopInput;
    class LoopOutput;

private:
    void run() override;
    juce::String nameOf (const juce::Array<PortInfo>& ports, const juce::String& identifier) const;

    mutable juce::CriticalSection lock;
    juce::Array<PortInfo> inputs, outputs;
    juce::StringArray failing;
    std::vector<LoopInput*> openInputs;
    std::vector<LoopOutput*> openOutputs;
    std::vector<Sent> sent;

    juce::CriticalSection deliveryLock; // held while a callback runs; stop() waits for it
    std::deque<std::pair<juce::String, juce::MidiMessage>> queue;
    juce::WaitableEvent wake;
    std::atomic<int> undelivered { 0 };
};
