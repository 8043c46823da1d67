/*
 * Stops input before releasing the ports, holding the lock that guards them.
 */
#include "device/link/MidiDeviceListEntry.h"

MidiDeviceListEntry::~MidiDeviceListEntry()
{
    const juce::ScopedLock sl (lock);
    if (inputPort != nullptr)
        inputPort->stop();
    inputPort.reset();
    outputPort.reset();
}
