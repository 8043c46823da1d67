/*
 * Opens and closes MIDI ports to follow the device list, and hands incoming messages to listeners
 * and the thru port. Each timer tick runs managePorts, which acts only when a device list differs
 * from the one seen last, and reports what it did through notify. Messages arrive separately in
 * handleIncomingMidiMessage, which takes listenersLock and thruLock but not portsLock. Where
 * portsLock and thruLock are both needed, portsLock is taken first.
 */
#include "device/link/MidiIo.h"

JUCE_IMPLEMENT_SINGLETON (MidiIo)

const juce::String MidiIo::PortStatus::openedSign ("+");
const juce::String MidiIo::PortStatus::closedSign ("-");
const juce::String MidiIo::PortStatus::unknownSign ("?");
const juce::String MidiIo::PortStatus::inKind ("In");
const juce::String MidiIo::PortStatus::outKind ("Out");
const juce::String MidiIo::PortStatus::thruKind ("Thru");
const juce::String MidiIo::PortStatus::unknownKind ("!");
const juce::String MidiIo::PortStatus::delim ("~");

// An opened output named "Synth" with identifier "7" becomes "+~Out~Synth~7". Nothing escapes the
// delimiter, so a "~" inside a name appears as it is.
juce::String MidiIo::PortStatus::toString() const
{
    const auto& sign = status == PortOpened ? openedSign : status == PortClosed ? closedSign : unknownSign;
    const auto& kind = type == PortIn ? inKind : type == PortOut ? outKind : type == PortThru ? thruKind : unknownKind;
    return sign + delim + kind + delim + name + delim + identifier;
}

namespace
{
bool sameDevices (const juce::Array<MidiPortBackend::PortInfo>& a, const juce::Array<MidiPortBackend::PortInfo>& b)
{
    return a == b;
}

// Matches by prefix, and the first device in list order wins: "Synth" accepts "Synth MIDI 1". The
// result points into the given array, so it is valid only while that array is alive and unchanged.
const MidiPortBackend::PortInfo* firstMatching (const juce::Array<MidiPortBackend::PortInfo>& devices,
                                                const juce::String& wantedName)
{
    for (auto& d : devices)
        if (d.name.startsWith (wantedName))
            return &d;
    return nullptr;
}

bool hasIdentifier (const juce::Array<MidiPortBackend::PortInfo>& devices, const juce::String& identifier)
{
    for (auto& d : devices)
        if (d.identifier == identifier)
            return true;
    return false;
}
} // namespace

MidiIo::~MidiIo()
{
    // The singleton pointer is cleared first, so it no longer leads to this object while its ports
    // are being closed.
    clearSingletonInstance();
    closePortsImpl();
}

void MidiIo::timerCallback()
{
    managePorts();
}

void MidiIo::beginPolling()
{
    if (isTimerRunning())
        return;
    // Polling once here opens ports that are already present without waiting for the first tick,
    // 1000 ms later.
    managePorts();
    startTimer (pollIntervalMs);
}

void MidiIo::notify (int status, PortStatus::Type type, const juce::String& name, const juce::String& identifier)
{
    PortStatus notice;
    notice.status = status;
    notice.type = type;
    notice.name = name;
    notice.identifier = identifier;
    // Action messages are delivered later on the message thread, so listeners do not run inside
    // this call, which managePorts makes while holding portsLock.
    sendActionMessage (notice.toString());
}

void MidiIo::managePorts()
{
    auto& backend = MidiPortBackend::getCurrent();
    const juce::ScopedLock sl (portsLock);

    const auto inputs = backend.getInputs();
    if (! sameDevices (inputs, lastInputDevices))
    {
        // The list is remembered before any open is tried, so a port that fails to open is tried
        // again only after the device list has changed.
        lastInputDevices = inputs;
        if (inputPort != nullptr)
        {
            if (! hasIdentifier (inputs, inputIdentifier))
            {
                // The notice goes out before the identifier is cleared because it carries it. It
                // names the port by the wanted name, whereas the opening notice uses the port's
                // own name, so the identifier is what ties the two together.
                notify (PortStatus::PortClosed, PortStatus::PortIn, wantedInputName, inputIdentifier);
                inputPort->stop();
                inputPort.reset();
                inputIdentifier.clear();
            }
        }
        else if (auto* device = firstMatching (inputs, wantedInputName))
        {
            if (device->identifier.isNotEmpty())
            {
                const auto identifier = device->identifier;
                inputPort = backend.openInput (identifier, this);
                if (inputPort != nullptr)
                {
                    inputPort->start();
                    inputIdentifier = identifier;
                    notify (PortStatus::PortOpened, PortStatus::PortIn, inputPort->getName(), identifier);
                }
            }
        }
    }

    const auto outputs = backend.getOutputs();
    if (sameDevices (outputs, lastOutputDevices))
        return;
    lastOutputDevices = outputs;
    manageOutput (outputs, wantedOutputName, outputIdentifier, outputPort, PortStatus::PortOut);
    // The thru port is also used by the input callback, so replacing it needs this second lock;
    // the plain output port needs only portsLock.
    const juce::ScopedLock tl (thruLock);
    manageOutput (outputs, wantedThruName, thruIdentifier, thruPort, PortStatus::PortThru);
}

// Serves both the output and the thru port: identifier and port are references to the caller's
// members and are updated in place. The caller holds portsLock, and thruLock as well for the thru
// port.
void MidiIo::manageOutput (const PortInfos& devices, const juce::String& wantedName, juce::String& identifier,
                           std::unique_ptr<MidiPortBackend::OutputPort>& port, PortStatus::Type type)
{
    if (port != nullptr || wantedName.isEmpty())
    {
        if (hasIdentifier (devices, identifier))
            return;
        notify (PortStatus::PortClosed, type, wantedName, identifier);
        port.reset();
        identifier.clear();
        return;
    }

    if (auto* device = firstMatching (devices, wantedName))
    {
        if (device->identifier.isEmpty())
            return;
        const auto deviceIdentifier = device->identifier;
        port = MidiPortBackend::getCurrent().openOutput (deviceIdentifier);
        if (port != nullptr)
        {
            identifier = deviceIdentifier;
            notify (PortStatus::PortOpened, type, port->getName(), deviceIdentifier);
        }
    }
}

void MidiIo::closePortsImpl()
{
    // Stopped first so that no later tick reopens the ports closed below.
    stopTimer();
    const juce::ScopedLock sl (portsLock);
    if (inputPort != nullptr)
    {
        // Input stops before thruLock is taken, so a callback that is busy sending to the thru
        // port can still finish.
        inputPort->stop();
        inputPort.reset();
    }
    outputPort.reset();
    {
        const juce::ScopedLock tl (thruLock);
        thruPort.reset();
    }
    // With the remembered lists empty, the next poll sees a difference as soon as one device
    // exists and opens the wanted ports again.
    lastInputDevices.clear();
    lastOutputDevices.clear();
}

void MidiIo::addInputListener (MidiListenerType* listener)
{
    if (listener == nullptr)
        return;
    const juce::ScopedLock sl (listenersLock);
    listeners.addIfNotAlreadyThere (listener);
}

void MidiIo::removeInputListener (MidiListenerType* listener)
{
    const juce::ScopedLock sl (listenersLock);
    listeners.removeFirstMatchingValue (listener);
}

int MidiIo::getNumInputListeners() const
{
    const juce::ScopedLock sl (listenersLock);
    return listeners.size();
}

void MidiIo::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const juce::MidiMessage copy (message);
    {
        // Called under the lock, so a listener removed on another thread is
        // never called after its removal returns.
        const juce::ScopedLock sl (listenersLock);
        // The lock is re-entrant, so a listener may add or remove listeners from inside its
        // callback. Walking a copy keeps the indexes valid, and the contains test skips one that
        // was removed earlier in the same pass. The walk runs backwards, so the listener added
        // last is called first.
        const auto snapshot = listeners;
        for (int i = snapshot.size(); --i >= 0;)
            if (listeners.contains (snapshot.getUnchecked (i)))
                snapshot.getUnchecked (i)->midiCallback (copy);
    }

    // Held during the send so that the port cannot be destroyed by a poll or a close halfway
    // through a message.
    const juce::ScopedLock tl (thruLock);
    if (thruPort != nullptr)
        thruPort->sendMessageNow (message);
}

// Only stores the name. It is used by the next poll that finds a changed device list and no open
// input; a port that is already open stays until its device disappears. The output and thru names
// wait for a changed list in the same way.
void MidiIo::setWantedInputName (const juce::String& name)
{
    const juce::ScopedLock sl (portsLock);
    wantedInputName = name;
}

void MidiIo::setWantedOutputName (const juce::String& name)
{
    const juce::ScopedLock sl (portsLock);
    wantedOutputName = name;
}

void MidiIo::setWantedThruName (const juce::String& name)
{
    const juce::ScopedLock sl (portsLock);
    wantedThruName = name;
}

bool MidiIo::isInputOpen() const
{
    const juce::ScopedLock sl (portsLock);
    return inputPort != nullptr;
}

bool MidiIo::isOutputOpen() const
{
    const juce::ScopedLock sl (portsLock);
    return outputPort != nullptr;
}

bool MidiIo::isThruOpen() const
{
    const juce::ScopedLock sl (portsLock);
    return thruPort != nullptr;
}
