#pragma once

#include "platform/MidiPortBackend.h"

#include <juce_core/juce_core.h>

#include <memory>

/** One MIDI port chosen for the instrument: its name and identifier and,
    once opened, the open input or output port. Shared between the link's
    port list and a scan's candidates; destroying it closes its port. The
    lock guards the ports, so a message is never sent through a port while
    it is being closed. */
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    MidiDeviceListEntry (const juce::String& portName, const juce::String& portIdentifier)
        : name (portName), identifier (portIdentifier)
    {
    }
    ~MidiDeviceListEntry() override;

    const juce::String name;
    const juce::String identifier;

    juce::CriticalSection lock;
    std::unique_ptr<MidiPortBackend::InputPort> inputPort;
    std::unique_ptr<MidiPortBackend::OutputPort> outputPort;
    bool opened = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceListEntry)
};
