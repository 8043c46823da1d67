#pragma once

#include "platform/MidiPortBackend.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <memory>

/** The application's MIDI port manager: keeps one input, one output and one
    thru output open by name, polls the MIDI devices once a second and opens
    or closes those ports as devices come and go, passes every input message
    to its listeners and on to the thru port, and announces each port it
    opens or loses as a text notice to action listeners. */
class MidiIo : public juce::MidiInputCallback,
               public juce::Timer,
               public juce::ActionBroadcaster,
               public juce::DeletedAtShutdown
{
public:
    /** Receives the instrument's MIDI messages, on the MIDI input thread. */
    class MidiListenerType
    {
    public:
        virtual ~MidiListenerType() = default;
        virtual void midiCallback (const juce::MidiMessage& message) = 0;
    };

    /** One port notice; its text form is sign~kind~name~identifier. */
    struct PortStatus
    {
        enum Status
        {
            PortClosed = 0,
            PortOpened = 1
        };

        enum Type
        {
            PortIn = 0,
            PortOut = 1,
            PortThru = 2
        };

        static const juce::String openedSign, closedSign, unknownSign;
        static const juce::String inKind, outKind, thruKind, unknownKind;
        static const juce::String delim;

        int status = PortClosed;
        Type type = PortIn;
        juce::String name;
        juce::String identifier;

        juce::String toString() const;
        operator juce::String() const { return toString(); }
    };

    ~MidiIo() override;

    JUCE_DECLARE_SINGLETON (MidiIo, false)

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void timerCallback() override;

    /** One poll of the devices: opens the wanted ports that appeared and
        closes those whose devices went away. */
    void managePorts();

    /** Stops the poll and closes every port without notices; the next poll
        treats every device as new. */
    void closePortsImpl();

    /** Runs managePorts once and starts the 1000 ms poll, unless it runs. */
    void beginPolling();

    void addInputListener (MidiListenerType* listener);
    void removeInputListener (MidiListenerType* listener);
    int getNumInputListeners() const;

    void setWantedInputName (const juce::String& name);
    void setWantedOutputName (const juce::String& name);
    void setWantedThruName (const juce::String& name);

    bool isInputOpen() const;
    bool isOutputOpen() const;
    bool isThruOpen() const;

    static constexpr int pollIntervalMs = 1000;

private:
    MidiIo() = default;

    using PortInfos = juce::Array<MidiPortBackend::PortInfo>;

    void manageOutput (const PortInfos& devices, const juce::String& wantedName, juce::String& identifier,
                       std::unique_ptr<MidiPortBackend::OutputPort>& port, PortStatus::Type type);
    void notify (int status, PortStatus::Type type, const juce::String& name, const juce::String& identifier);

    juce::CriticalSection portsLock; // ports, identifiers, wanted names, last device lists
    PortInfos lastInputDevices, lastOutputDevices;
    juce::String wantedInputName, inputIdentifier;
    std::unique_ptr<MidiPortBackend::InputPort> inputPort;
    juce::String wantedOutputName, outputIdentifier;
    std::unique_ptr<MidiPortBackend::OutputPort> outputPort;
    juce::String wantedThruName, thruIdentifier;
    std::unique_ptr<MidiPortBackend::OutputPort> thruPort;

    juce::CriticalSection thruLock; // the thru port while a message goes through it
    juce::CriticalSection listenersLock;
    juce::Array<MidiListenerType*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiIo)
};
