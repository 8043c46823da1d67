/*
 * Simulates MIDI ports in memory, with separate paths for the two directions. sendFromDevice()
 * queues a message, and run() hands it to the matching started inputs on the backend's thread;
 * sendMessageNow() on an output records the message and calls the test's hook on the caller's
 * thread. lock guards the port lists, the queue and the record, while deliveryLock spans a whole
 * delivery. run() takes deliveryLock first and lock inside it, so code holding lock must not wait
 * for deliveryLock. Open ports refer back to the backend and must be destroyed before it.
 */
#include "support/LoopbackMidiBackend.h"

#include "support/MessageLoopWait.h"

#include <algorithm>

class LoopbackMidiBackend::LoopInput : public MidiPortBackend::InputPort
{
public:
    LoopInput (LoopbackMidiBackend& b, const PortInfo& p, juce::MidiInputCallback* cb)
        : backend (b), info (p), callback (cb)
    {
    }
    ~LoopInput() override
    {
        // Stopping first waits out a delivery that may already hold this pointer among its
        // targets. Later deliveries skip the input because started is false, so it can then leave
        // the list.
        stop();
        const juce::ScopedLock sl (backend.lock);
        auto& list = backend.openInputs;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
    void start() override { started = true; }
    void stop() override
    {
        // juce::CriticalSection is re-entrant, so a callback may stop its own input from the
        // delivery thread without a deadlock.
        const juce::ScopedLock dl (backend.deliveryLock); // waits for a callback in progress
        started = false;
    }
    juce::String getName() const override { return info.name; }
    juce::String getIdentifier() const override { return info.identifier; }

    LoopbackMidiBackend& backend;
    const PortInfo info;
    juce::MidiInputCallback* const callback;
    std::atomic<bool> started { false };
};

class LoopbackMidiBackend::LoopOutput : public MidiPortBackend::OutputPort
{
public:
    LoopOutput (LoopbackMidiBackend& b, const PortInfo& p) : backend (b), info (p) {}
    ~LoopOutput() override
    {
        const juce::ScopedLock sl (backend.lock);
        auto& list = backend.openOutputs;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
    void sendMessageNow (const juce::MidiMessage& message) override
    {
        std::function<void (const juce::String&, const juce::MidiMessage&)> hook;
        {
            // The message is recorded before the hook runs, so the hook finds it in getSent(). The
            // hook is copied and called after lock is released, so a slow hook does not block
            // other threads that use the backend.
            const juce::ScopedLock sl (backend.lock);
            backend.sent.push_back ({ info.identifier, message });
            hook = backend.onMessageToDevice;
        }
        if (hook)
            hook (info.identifier, message);
    }
    juce::String getName() const override { return info.name; }
    juce::String getIdentifier() const override { return info.identifier; }

    LoopbackMidiBackend& backend;
    const PortInfo info;
};

LoopbackMidiBackend::LoopbackMidiBackend() : juce::Thread ("LoopbackMidiInput")
{
    MidiPortBackend::setCurrent (this);
    startThread();
}

LoopbackMidiBackend::~LoopbackMidiBackend()
{
    // The signal ends the wait in run() early, and the thread has to be finished before the queue
    // and lists it uses are destroyed.
    signalThreadShouldExit();
    wake.signal();
    stopThread (5000);
    MidiPortBackend::setCurrent (nullptr);
}

void LoopbackMidiBackend::plugInput (const juce::String& name, const juce::String& identifier)
{
    const juce::ScopedLock sl (lock);
    inputs.add ({ name, identifier });
}

void LoopbackMidiBackend::plugOutput (const juce::String& name, const juce::String& identifier)
{
    const juce::ScopedLock sl (lock);
    outputs.add ({ name, identifier });
}

// The stem "pad" gives "pad-in" and "pad-out". unplug() compares whole identifiers, so each half
// is unplugged by its own one, not by the stem.
void LoopbackMidiBackend::plugDevice (const juce::String& name, const juce::String& identifierStem)
{
    plugInput (name, identifierStem + "-in");
    plugOutput (name, identifierStem + "-out");
}

// Removes every listed port with this identifier, including duplicates. Ports already open are
// left alone: run() goes by openInputs, so a started input still receives messages sent from the
// unplugged device.
void LoopbackMidiBackend::unplug (const juce::String& identifier)
{
    const juce::ScopedLock sl (lock);
    inputs.removeIf ([&] (const PortInfo& p) { return p.identifier == identifier; });
    outputs.removeIf ([&] (const PortInfo& p) { return p.identifier == identifier; });
}

void LoopbackMidiBackend::unplugAll()
{
    const juce::ScopedLock sl (lock);
    inputs.clear();
    outputs.clear();
}

void LoopbackMidiBackend::setInputs (const std::vector<PortInfo>& ports)
{
    // Clearing and refilling under one lock keeps getInputs() from seeing a half-filled list.
    const juce::ScopedLock sl (lock);
    inputs.clear();
    for (auto& p : ports)
        inputs.add (p);
}

void LoopbackMidiBackend::setOutputs (const std::vector<PortInfo>& ports)
{
    const juce::ScopedLock sl (lock);
    outputs.clear();
    for (auto& p : ports)
        outputs.add (p);
}

void LoopbackMidiBackend::setOpenFails (const juce::String& identifier, bool fails)
{
    const juce::ScopedLock sl (lock);
    // Removing first keeps a single entry when the same identifier is made to fail twice.
    failing.removeString (identifier);
    if (fails)
        failing.add (identifier);
}

void LoopbackMidiBackend::sendFromDevice (const juce::String& identifier, const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (lock);
        queue.push_back ({ identifier, message });
        // Counted under the same lock as the push, so run() cannot take the message and count it
        // down before it was counted up.
        ++undelivered;
    }
    wake.signal();
}

std::vector<LoopbackMidiBackend::Sent> LoopbackMidiBackend::getSent() const
{
    const juce::ScopedLock sl (lock);
    return sent;
}

int LoopbackMidiBackend::countSent (const juce::String& identifier) const
{
    const juce::ScopedLock sl (lock);
    return (int) std::count_if (sent.begin(), sent.end(), [&] (const Sent& s) { return s.identifier == identifier; });
}

void LoopbackMidiBackend::clearSent()
{
    const juce::ScopedLock sl (lock);
    sent.clear();
}

int LoopbackMidiBackend::countOpenInputs (const juce::String& identifier) const
{
    const juce::ScopedLock sl (lock);
    return (int) std::count_if (openInputs.begin(), openInputs.end(),
                                [&] (LoopInput* p) { return p->info.identifier == identifier; });
}

int LoopbackMidiBackend::countOpenOutputs (const juce::String& identifier) const
{
    const juce::ScopedLock sl (lock);
    return (int) std::count_if (openOutputs.begin(), openOutputs.end(),
                                [&] (LoopOutput* p) { return p->info.identifier == identifier; });
}

bool LoopbackMidiBackend::waitUntilDelivered (int timeoutMs) const
{
    // An empty queue would not be enough, because run() takes a message out before delivering it.
    // The count falls only after the callbacks have returned.
    return MessageLoopWait::until ([this] { return undelivered.load() == 0; }, timeoutMs);
}

juce::Array<MidiPortBackend::PortInfo> LoopbackMidiBackend::getInputs()
{
    const juce::ScopedLock sl (lock);
    return inputs;
}

juce::Array<MidiPortBackend::PortInfo> LoopbackMidiBackend::getOutputs()
{
    const juce::ScopedLock sl (lock);
    return outputs;
}

// The caller holds lock. The first match wins, and an empty result means not found, so a port
// plugged with an empty name cannot be opened.
juce::String LoopbackMidiBackend::nameOf (const juce::Array<PortInfo>& ports, const juce::String& identifier) const
{
    for (auto& p : ports)
        if (p.identifier == identifier)
            return p.name;
    return {};
}

std::unique_ptr<MidiPortBackend::InputPort> LoopbackMidiBackend::openInput (const juce::String& identifier,
                                                                            juce::MidiInputCallback* callback)
{
    const juce::ScopedLock sl (lock);
    const auto name = nameOf (inputs, identifier);
    if (name.isEmpty() || failing.contains (identifier))
        return nullptr;
    auto port = std::make_unique<LoopInput> (*this, PortInfo { name, identifier }, callback);
    // The caller owns the port; the backend keeps a plain pointer, which the port's destructor
    // takes out again.
    openInputs.push_back (port.get());
    return port;
}

std::unique_ptr<MidiPortBackend::OutputPort> LoopbackMidiBackend::openOutput (const juce::String& identifier)
{
    const juce::ScopedLock sl (lock);
    const auto name = nameOf (outputs, identifier);
    if (name.isEmpty() || failing.contains (identifier))
        return nullptr;
    auto port = std::make_unique<LoopOutput> (*this, PortInfo { name, identifier });
    openOutputs.push_back (port.get());
    return port;
}

void LoopbackMidiBackend::run()
{
    while (! threadShouldExit())
    {
        std::pair<juce::String, juce::MidiMessage> next;
        {
            const juce::ScopedLock sl (lock);
            if (queue.empty())
            {
                // lock is released while waiting, otherwise sendFromDevice() could not queue the
                // message that ends the wait. The 20 ms limit also brings the loop back to its
                // exit check.
                const juce::ScopedUnlock ul (lock);
                wake.wait (20);
                continue;
            }
            next = queue.front();
            queue.pop_front();
        }

        {
            // Held from collecting the targets until the last callback returns, so an input being
            // destroyed on another thread waits in stop() and its pointer stays valid here.
            const juce::ScopedLock dl (deliveryLock);
            std::vector<LoopInput*> targets;
            {
                // Held only to copy the targets, so a callback that opens another input does not
                // disturb a loop over openInputs.
                const juce::ScopedLock sl (lock);
                for (auto* in : openInputs)
                    if (in->info.identifier == next.first && in->started)
                        targets.push_back (in);
            }
            // An input stopped meanwhile is skipped: stop() needs deliveryLock.
            for (auto* in : targets)
                if (in->started && in->callback != nullptr)
                    in->callback->handleIncomingMidiMessage (nullptr, next.second);
        }
        // Also reached when no input matched, so a message nobody listens to still counts as
        // delivered.
        --undelivered;
    }
}
