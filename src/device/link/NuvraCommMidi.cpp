/*
 * Runs the MIDI link as a state machine on a timer: open() and close() set linkState, and later
 * ticks of timerCallback() scan for, open and release the ports. write() frames and packs a
 * payload, sends it to the outputs and arms a resend, which comes back through
 * sendMidiMessageInternal() until SysEx arrives, a new message replaces it or the limit is
 * reached. Incoming SysEx is unpacked and parsed for the packet callback, while other messages go
 * to MidiIo. listsLock guards the two lists, an entry's own lock its port, resendLock the pending
 * resend and parserLock the parser.
 */
#include "device/link/NuvraCommMidi.h"

#include "device/link/MidiIo.h"
#include "device/link/NuvraCommPacket.h"
#include "device/link/SysExPacking.h"
#include "foundation/DebugLog.h"

namespace
{
const juce::String tag ("MidiComm");
const juce::StringArray instrumentNames { "Nuvrasol Lumo" };

juce::String describe (const juce::String& name, const juce::String& identifier)
{
    return name + " " + identifier;
}
} // namespace

void NuvraCommMidi::Timeout::deadlineReached()
{
    // Local copies keep the callable and the message alive for the whole call, since the action
    // can retire this object while it runs.
    const auto action = callable;
    const auto message = stored;
    if (action)
        action (message);
}

NuvraCommMidi::NuvraCommMidi() : NuvraComm (MidiCommType) {}

NuvraCommMidi::~NuvraCommMidi()
{
    // The poll goes first, as a later tick would scan again and refill the lists cleared below.
    stopTimer();
    {
        // Closing the inputs first means no message arrives while the rest goes.
        const juce::ScopedLock sl (listsLock);
        inputList.clear();
        outputList.clear();
    }
    std::lock_guard<std::recursive_mutex> l (resendLock);
    pendingResend.reset();
}

// Taking the pointer by value leaves the caller's pendingResend null at once, so a generation
// check made afterwards finds nothing pending even though the object is deleted later.
void NuvraCommMidi::retire (std::unique_ptr<Timeout> timeout)
{
    if (timeout == nullptr)
        return;
    timeout->stopTimer();

    // Deleted on the message thread, where no callback of it can be running:
    // the posted call owns it, so it goes with the call also when the queue
    // is dropped before the call runs (at quit), or when nothing can be posted.
    std::shared_ptr<Timeout> owned (std::move (timeout));
    juce::MessageManager::callAsync ([owned] {});
}

void NuvraCommMidi::reportStatus (NuvraCommStatus status)
{
    // Bypasses setProcessingStatus(), so getCurrentStatus() and getPendingRequest() do not follow
    // this link; linkState does.
    if (statusCallback)
        statusCallback (status, 0);
}

void NuvraCommMidi::open()
{
    DebugLog (tag, "NuvraCommMidi::open");
    int state = linkState.load();
    // CloseRequested passes this test: an open() before the next tick overwrites the request, and
    // ports still held are kept instead of being closed.
    if (state == Open || state == Opening)
        return;
    linkState = Opening;

    if (auto* io = MidiIo::getInstance())
        io->closePortsImpl();
    startTimer (pollIntervalMs);
}

bool NuvraCommMidi::isOpen()
{
    // True from open() on, before any port has been found; isOutputAvailable() tells whether there
    // is an output entry to send to.
    const int state = linkState.load();
    return state == Open || state == Opening;
}

void NuvraCommMidi::close()
{
    DebugLog (tag, "NuvraCommMidi::close ()");
    int state = linkState.load();
    // A failed exchange reloads state, so the loop ends as soon as another thread has moved the
    // link to Closed or CloseRequested. The ports are released by the next tick, up to 1500 ms
    // later.
    while ((state == Open || state == Opening) && ! linkState.compare_exchange_weak (state, CloseRequested))
    {
    }
}

void NuvraCommMidi::reset()
{
    std::lock_guard<std::recursive_mutex> l (resendLock);
    // Count and pending resend are cleared together: a first send with nothing pending does not
    // touch the count and relies on it being 0.
    resendCount = 0;
    retire (std::move (pendingResend));
}

bool NuvraCommMidi::isOutputAvailable()
{
    const juce::ScopedLock sl (listsLock);
    // An unanswered message does not hold back the next one, because a new write simply replaces
    // the pending resend.
    return ! outputList.isEmpty();
}

void NuvraCommMidi::setResponseReceived (uint8_t)
{
    // The sequence byte is not compared: at most one resend is pending, and any response ends it.
    reset();
}

void NuvraCommMidi::write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool,
                           CommsSignatureVersion version)
{
    // Added as size_t, since 16 bits would wrap: a length of 65535 gives 65542 here, not 6, and is
    // refused.
    const size_t frameLength = (size_t) length + NuvraCommPacket::overhead;
    if (frameLength > SysExPacking::maxFrameLength)
    {
        DebugLog (tag, "ERROR - write refused: frame of " + juce::String ((int) frameLength) +
                           " bytes is longer than " + juce::String ((int) SysExPacking::maxFrameLength));
        return;
    }

    NuvraCommPacket packet;
    // Set before prepare(), which picks the two signature bytes from it. allocate() supplies
    // packet.size, which prepare() leaves alone when the buffer is already large enough.
    packet.version = version;
    packet.allocate (length);
    packet.prepare (sequence, payload, length);

    const auto sysex = SysExPacking::makeMessage (packet.data.data(), packet.size, version);
    sendMidiMessage (juce::MidiMessage (sysex.data(), (int) sysex.size()));
}

void NuvraCommMidi::sendMidiMessage (const juce::MidiMessage& message)
{
    sendMidiMessageInternal (message, 0);
}

void NuvraCommMidi::sendToOutputs (const juce::MidiMessage& message)
{
    // Sending from a copy keeps listsLock free during the slow part; the references keep the
    // entries alive, and a port closed meanwhile is found null under the entry's lock.
    juce::ReferenceCountedArray<MidiDeviceListEntry> outputs;
    {
        const juce::ScopedLock sl (listsLock);
        outputs = outputList;
    }
    for (auto* entry : outputs)
    {
        const juce::ScopedLock el (entry->lock);
        if (entry->outputPort != nullptr)
            entry->outputPort->sendMessageNow (message);
    }
}

void NuvraCommMidi::sendMidiMessageInternal (const juce::MidiMessage& message, juce::uint64 resendOf)
{
    // Sent without holding resendLock, so a response can cancel the resend while the message is
    // still going out; the generation check below catches that.
    sendToOutputs (message);

    bool timedOut = false;
    {
        std::lock_guard<std::recursive_mutex> l (resendLock);

        // A resend that was replaced or discarded while it went out changes nothing.
        if (resendOf != 0 && (pendingResend == nullptr || pendingResend->generation != resendOf))
            return;

        // resendOf is 0 for a new message, a value no generation has because they start at 1. A
        // new message restarts the count; a resend raises it.
        if (pendingResend != nullptr)
        {
            if (resendOf != 0)
                ++resendCount;
            else
                resendCount = 0;
        }

        // The first send arms with count 0, and resends one to four arm again with counts 1 to 4.
        // The fifth brings the count to 5 and ends in a time-out right after going out, so a
        // message is sent six times over about 5000 ms.
        if (resendCount.load() < resendLimit)
        {
            const auto generation = nextGeneration++;
            auto timeout = std::make_unique<Timeout> (
                [this, generation] (const juce::MidiMessage& m) { resendAction (m, generation); }, message, generation);
            // Armed while resendLock is held, so even an immediate deadline has to wait in
            // resendAction() until the swap has made its generation the pending one.
            timeout->startDeadline (resendIntervalMs);
            std::swap (pendingResend, timeout);
            // After the swap this is the previous Timeout, possibly the one whose callback is
            // running this very call, so it must not be deleted here.
            retire (std::move (timeout));
        }
        else
        {
            timedOut = true;
            resendCount = 0;
            retire (std::move (pendingResend));
        }
    }

    // Reported after this function's resendLock scope ends, so the owner's callback does not run
    // inside it.
    if (timedOut)
    {
        if (statusCallback)
            statusCallback (NuvraCommStatus::timedOut, 0);
        DebugLog (tag, "!!! Timed out !!!");
    }
}

void NuvraCommMidi::resendAction (const juce::MidiMessage& message, juce::uint64 generation)
{
    {
        std::lock_guard<std::recursive_mutex> l (resendLock);
        // Checked before sending as well as after it: a deadline that fired just as its message
        // was answered or replaced must not send it again.
        if (pendingResend == nullptr || pendingResend->generation != generation)
            return;
        DebugLog (tag, "auto retry timeout #" + juce::String (resendCount.load()));
    }
    sendMidiMessageInternal (message, generation);
}

void NuvraCommMidi::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Messages that arrive while the link is still Opening are dropped, ordinary MIDI included.
    if (linkState.load() != Open || ! packetCallback)
        return;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 1 || raw[0] != 0xF0)
    {
        if (auto* io = MidiIo::getInstanceWithoutCreating())
            io->handleIncomingMidiMessage (nullptr, message);
        return;
    }

    // Any SysEx counts as the answer, even one that fails to unpack or to match its CRC below,
    // because the resend is cancelled before the content is looked at.
    reset();

    std::vector<uint8_t> frame;
    if (! SysExPacking::readMessage (raw, (size_t) size, frame))
    {
        DebugLog (tag, "ERROR - dropping a SysEx body of " + juce::String (size - 2) + " bytes, longer than " +
                           juce::String ((int) SysExPacking::maxBodyLength));
        return;
    }

    // Held through the packet callback as well, so frames from two inputs are delivered one after
    // the other. The mutex is not recursive: the callback must not feed another SysEx message in
    // here.
    std::lock_guard<std::mutex> l (parserLock);
    // Each message starts a new frame, so the remains of a truncated one must not swallow its
    // first bytes.
    parser.reset();
    parser.parse (frame.data(), (uint16_t) frame.size());
}

void NuvraCommMidi::timerCallback()
{
    switch (linkState.load())
    {
        case CloseRequested:
            closeInternal();
            stopTimer();
            break;

        case Opening:
        {
            // The bitwise | runs both scans; || would skip the second whenever the first returned
            // something other than 0.
            const int result = updateDeviceList (true) | updateDeviceList (false);
            bool bothFilled;
            {
                const juce::ScopedLock sl (listsLock);
                bothFilled = ! inputList.isEmpty() && ! outputList.isEmpty();
            }
            if (bothFilled)
            {
                // The exchange fails if close() set CloseRequested during the scan; the request
                // then stands and the next tick carries it out.
                int expected = Opening;
                if (linkState.compare_exchange_strong (expected, Open))
                {
                    DebugLog (tag, "deviceOpened = true");
                    reportStatus (NuvraCommStatus::openingSuccess);
                }
            }
            else if ((result & 0x100) != 0)
            {
                DebugLog (tag, "deviceOpened = false");
                // Losing a device drops both directions and reports the link closed, then the
                // state returns to Opening so the following ticks look for the instrument again.
                closeInternal();
                linkState = Opening;
            }
            break;
        }

        case Open:
            if (((updateDeviceList (true) | updateDeviceList (false)) & 0x100) != 0)
            {
                DebugLog (tag, "deviceOpened = false");
                closeInternal();
                linkState = Opening;
            }
            break;

        default:
            break;
    }
}

void NuvraCommMidi::closeInternal()
{
    DebugLog (tag, "NuvraCommMidi::closeInternal ()");

    for (bool isInput : { true, false })
    {
        auto& list = isInput ? inputList : outputList;
        // Walks backwards so that removing entry i leaves the indices still to be visited
        // unchanged.
        for (int i = list.size(); --i >= 0;)
        {
            MidiDeviceListEntry::Ptr entry;
            {
                const juce::ScopedLock sl (listsLock);
                entry = list[i];
            }
            bool portOpen;
            {
                const juce::ScopedLock el (entry->lock);
                portOpen = isInput ? entry->inputPort != nullptr : entry->outputPort != nullptr;
            }
            if (portOpen)
                closeDevice (isInput, i);
            const juce::ScopedLock sl (listsLock);
            list.remove (i);
        }
    }

    linkState = Closed;
    reportStatus (NuvraCommStatus::closingSuccess);

    // Polling resumes only after the ports here are released, which leaves them free for the
    // manager to take.
    if (auto* io = MidiIo::getInstanceWithoutCreating())
        io->beginPolling();
}

void NuvraCommMidi::closeDevice (bool isInput, int index)
{
    MidiDeviceListEntry::Ptr entry;
    {
        const juce::ScopedLock sl (listsLock);
        entry = isInput ? inputList[index] : outputList[index];
    }
    // JUCE returns null for an index outside the list, so a stale index ends here.
    if (entry == nullptr)
        return;

    {
        const juce::ScopedLock el (entry->lock);
        if (isInput)
        {
            if (entry->inputPort != nullptr)
                entry->inputPort->stop();
            entry->inputPort.reset();
        }
        else
        {
            entry->outputPort.reset();
        }
        entry->opened = false;
    }
    DebugLog (tag, "closing " + juce::String (isInput ? "input" : "output") + " port " +
                       describe (entry->name, entry->identifier) + " succeeded !");
}

bool NuvraCommMidi::qualifies (const juce::String& name) const
{
    bool instrument = false;
    for (auto& word : instrumentNames)
        instrument = instrument || name.contains (word);

    // With USB not allowed, "Nuvrasol Lumo Bluetooth" passes and "Nuvrasol Lumo" does not;
    // "Nuvrasol Lumo Bass" fails either way. The comparison is case-sensitive.
    return instrument && ! name.contains ("Drum") && ! name.contains ("Bass") &&
           (connectionProperties.getAllowUsbMidi4All() || name.contains ("Bluetooth")) && ! name.contains ("Chord");
}

int NuvraCommMidi::updateDeviceList (bool isInput)
{
    auto& backend = MidiPortBackend::getCurrent();
    const auto ports = isInput ? backend.getInputs() : backend.getOutputs();
    auto& list = isInput ? inputList : outputList;
    const juce::String kind (isInput ? "input" : "output");

    // 1. Nothing changed.
    juce::ReferenceCountedArray<MidiDeviceListEntry> current;
    {
        const juce::ScopedLock sl (listsLock);
        current = list;
    }
    // Compares with all ports, not just qualifying ones: with one entry held and an unrelated
    // second port present, sizes 2 and 1 differ and the scan goes on, to stop at step 4.
    bool same = ports.size() == current.size();
    for (int i = 0; same && i < ports.size(); ++i)
        same = ports[i].name == current[i]->name && ports[i].identifier == current[i]->identifier;
    if (same)
        return 0;

    // 2. Change logs.
    juce::String connected, available;
    for (auto* entry : current)
        connected << describe (entry->name, entry->identifier) << ", ";
    for (auto& port : ports)
        available << describe (port.name, port.identifier) << ", ";
    if (connected != lastConnectedPorts)
    {
        lastConnectedPorts = connected;
        DebugLog (tag, "The connected midi devices have changed: " + connected);
    }
    if (available != lastAvailablePorts)
    {
        lastAvailablePorts = available;
        DebugLog (tag, "The available midi devices have changed: " + available);
    }

    // 3. Stale entries.
    int result = 0;
    // current is a snapshot, but going backwards keeps its lower indices in step with the live
    // list, which closeDevice() and remove() address by index.
    for (int i = current.size(); --i >= 0;)
    {
        auto entry = current[i];
        bool present = false;
        for (auto& port : ports)
            present = present || (port.name == entry->name && port.identifier == entry->identifier);
        if (present)
            continue;

        bool portOpen;
        {
            const juce::ScopedLock el (entry->lock);
            portOpen = isInput ? entry->inputPort != nullptr : entry->outputPort != nullptr;
        }
        if (portOpen)
        {
            closeDevice (isInput, i);
            result |= 0x100;
        }
        const juce::ScopedLock sl (listsLock);
        list.remove (i);
    }

    // 4. New ports only once the list is empty.
    {
        const juce::ScopedLock sl (listsLock);
        // While an entry remains, newly arrived ports are not taken up, so a working connection is
        // not switched to another port.
        if (! list.isEmpty())
            return result;
    }

    // 5. Candidates.
    juce::ReferenceCountedArray<MidiDeviceListEntry> candidates;
    for (auto& port : ports)
    {
        if (qualifies (port.name))
            candidates.add (new MidiDeviceListEntry (port.name, port.identifier));
        else
            DebugLog (tag, "NuvraCommMidi::updateDeviceList: skipping " + kind + " device with unknown name " +
                               describe (port.name, port.identifier));
    }

    // 6. A USB port is preferred over Bluetooth ones.
    bool anyUsb = false;
    for (auto* c : candidates)
        anyUsb = anyUsb || ! c->name.contains ("Bluetooth");
    // Of "Nuvrasol Lumo", "MIDIOUT2 (Nuvrasol Lumo)" and "Nuvrasol Lumo Bluetooth" only the first
    // stays. A lone candidate, or several that are all Bluetooth, is left as it is.
    if (candidates.size() >= 2 && anyUsb)
    {
        for (int i = candidates.size(); --i >= 0;)
        {
            auto c = candidates[i];
            if (c->name.contains ("Bluetooth") || c->name.contains ("MIDIOUT"))
            {
                DebugLog (tag, "Because there's a USB device available, ignoring midi device " +
                                   describe (c->name, c->identifier));
                candidates.remove (i);
            }
        }
    }

    // 7.
    {
        const juce::ScopedLock sl (listsLock);
        // The list shares these entries with candidates, so a port stored in one below becomes
        // visible to sendToOutputs(), which skips the entry until then.
        list = candidates;
    }

    // 8. Opening.
    for (auto* entry : candidates)
    {
        if (entry->opened)
            continue;
        DebugLog (tag, "NuvraCommMidi::updateDeviceList: attempting to open " + kind + " device " +
                           describe (entry->name, entry->identifier));
        bool ok;
        if (isInput)
        {
            auto port = backend.openInput (entry->identifier, this);
            ok = port != nullptr;
            if (ok)
            {
                const juce::ScopedLock el (entry->lock);
                entry->inputPort = std::move (port);
                // Started only after the entry owns the port, so closeDevice() can find and stop
                // it from the first message on.
                entry->inputPort->start();
                entry->opened = true;
            }
        }
        else
        {
            auto port = backend.openOutput (entry->identifier);
            ok = port != nullptr;
            if (ok)
            {
                const juce::ScopedLock el (entry->lock);
                entry->outputPort = std::move (port);
                entry->opened = true;
            }
        }
        DebugLog (tag, "NuvraCommMidi::openDevice: opening " + kind + " device " +
                           describe (entry->name, entry->identifier) + (ok ? " succeeded !" : " failed !"));
        if (isInput)
            connectionProperties.setValue (entry->name, CommProperties::midiPortNameId, false);
        result |= 1;
    }

    return result;
}

juce::StringArray NuvraCommMidi::getDeviceNames (bool isInput) const
{
    const juce::ScopedLock sl (listsLock);
    juce::StringArray names;
    for (auto* entry : isInput ? inputList : outputList)
        names.add (entry->name);
    return names;
}
