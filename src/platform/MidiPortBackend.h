#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** How the MIDI port manager and the MIDI link reach the computer's MIDI
    ports: listing, opening inputs (delivering to a callback on the
    backend's input thread) and opening outputs. The application uses JUCE's
    MIDI classes; tests install an in-process loopback with setCurrent. */
class MidiPortBackend
{
public:
    /** One port as the platform lists it. */
    struct PortInfo
    {
        juce::String name;
        juce::String identifier;

        bool operator== (const PortInfo& other) const { return name == other.name && identifier == other.identifier; }
        bool operator!= (const PortInfo& other) const { return ! operator== (other); }
    };

    /** An open input port; it delivers nothing before start or after stop. */
    class InputPort
    {
    public:
        virtual ~InputPort() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual juce::String getName() const = 0;
        virtual juce::String getIdentifier() const = 0;
    };

    /** An open output port. */
    class OutputPort
    {
    public:
        virtual ~OutputPort() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
        virtual juce::String getName() const = 0;
        virtual juce::String getIdentifier() const = 0;
    };

    virtual ~MidiPortBackend() = default;

    virtual juce::Array<PortInfo> getInputs() = 0;
    virtual juce::Array<PortInfo> getOutputs() = 0;

    /** Opens the input with this identifier; its messages reach callback
        (with no source port) once started. Null when it does not open. */
    virtual std::unique_ptr<InputPort> openInput (const juce::String& identifier,
                                                  juce::MidiInputCallback* callback) = 0;

    /** Opens the output with this identifier; null when it does not open. */
    virtual std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) = 0;

    /** The backend in use: the one set with setCurrent, else JUCE's. */
    static MidiPortBackend& getCurrent();

    /** Installs a backend (not owned); null restores JUCE's. */
    static void setCurrent (MidiPortBackend* backend);
};
