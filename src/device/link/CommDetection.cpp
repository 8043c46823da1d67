// Detection of the instrument and the link status of the connection base:
// the detection pass, the transports' status reports, packet time-outs and
// the recovery check for an instrument stuck in one of its loaders.

#include "device/link/Comm.h"

#include "firmware/PavonaRecoveryUtility.h"
#include "foundation/DebugLog.h"
#include "platform/SerialPortLister.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace
{
const juce::String logTag ("Comm");

using State = DeviceDetectionState;

// Tells which transports wait for detection to open them port by port in tryCurrentPort. The
// others are opened once, on a switch, and report their own openings afterwards.
bool opensItself (CommType type)
{
    return type == SerialCommType || type == SimulatorCommType;
}

juce::String unexpectedStatusText (const char* status, State state)
{
    return juce::String ("unexpected : NuvraCommStatus::") + status +
           " received while in Device Detection State: " + DeviceDetectionStates::toString (state);
}
} // namespace

//==============================================================================
void Comm::doDeviceDetection()
{
    if (enabled.load())
        runDeviceDetectionStep();

    // In the states that wait for something else (an open, an answer, the
    // recovery check, or a connected link) a pass has nothing to do: the
    // thread sleeps until another thread changes the state, the requested
    // transport or the enabled flag, or asks it to stop, each of which wakes
    // it at once. Otherwise it pauses as long as its last step asked for.
    const auto state = deviceDetectionState.load();
    // Read after the step, so it reflects a change the step has just made. The states not listed
    // here have a next step to take and are paced by detectionIntervalMs; -1 waits without a
    // limit.
    const bool waiting = state == State::waitingForOpenToComplete || state == State::waitingForSystemInfo ||
                         state == State::waitingForCommsSwitchClose || state == State::checkDfuMode ||
                         state == State::deviceInDfuMode || state == State::connected || state == State::idle ||
                         state == State::invalid;
    deviceDetectionThread.wait (waiting || ! enabled.load() ? -1 : detectionIntervalMs.load());
}

// Takes one step of the detection per call. The states that wait are left by the status handlers,
// by the recovery check or by a switch of transport, not by this switch statement.
void Comm::runDeviceDetectionStep()
{
    auto* current = currentTransport.load();

    {
        const auto state = deviceDetectionState.load();
        // A requested change of transport overrides whatever detection is doing, a connected link
        // included. The three switching states are exempt, because otherwise each pass would start
        // the switch again. A transport that is not open has nothing to close and goes straight to
        // openingNewComms.
        if (current->getCommType() != requestedTransport.load()->getCommType() && state != State::startingCommsSwitch &&
            state != State::waitingForCommsSwitchClose && state != State::openingNewComms)
            setDeviceDetectionState (current->isOpen() ? State::startingCommsSwitch : State::openingNewComms);
    }

    // Loaded again, since the block above may have changed the state; a switch then begins in this
    // same pass.
    switch (deviceDetectionState.load())
    {
        case State::getList:
        {
            portIndex = 0;
            // Only the serial transport lists its ports here. For the others the list stays as it
            // was.
            if (current->getCommType() == SerialCommType)
            {
                ++portScans;
                // The ports are listed before the lock is taken, so readers of portList do not
                // wait for the scan.
                const auto ports = SerialPortLister().getPortPaths();
                {
                    std::lock_guard<RecursivePriorityMutex> lock (portListLock);
                    portList = ports;
                }
                if (ports.isEmpty())
                {
                    setDeviceDetectionState (State::startDfuCheck);
                    break;
                }
            }
            setDeviceDetectionState (State::tryCurrentPort);
            // The first port is tried in this pass instead of after another pause.
            tryCurrentPort (current);
            break;
        }

        case State::tryCurrentPort:
            tryCurrentPort (current);
            break;

        case State::tryNextPort:
        {
            // With two ports, the first failure gives index 1, which is tried; the second gives 2,
            // which ends the list. MIDI then starts over, while serial first looks for an
            // instrument in one of its loaders.
            const auto next = ++portIndex;
            int size = 0;
            {
                std::lock_guard<RecursivePriorityMutex> lock (portListLock);
                size = portList.size();
            }
            if (next < size)
                setDeviceDetectionState (State::tryCurrentPort);
            else if (current->getCommType() == MidiCommType)
                setDeviceDetectionState (State::getList);
            else if (current->getCommType() == SerialCommType)
                setDeviceDetectionState (State::startDfuCheck);
            break;
        }

        case State::startDfuCheck:
            // Set before the signal: the check ends by restarting detection, and a state written
            // after that would overwrite the restart and leave this thread asleep.
            setDeviceDetectionState (State::checkDfuMode);
            dfuCheckThread.signal();
            break;

        case State::startingCommsSwitch:
            // Set before close(), because the closingSuccess handlers go on to openingNewComms
            // only if they find this state.
            setDeviceDetectionState (State::waitingForCommsSwitchClose);
            current->close();
            break;

        case State::openingNewComms:
        {
            auto* next = requestedTransport.load();
            // From here on the status handlers see the new transport; the local variable current
            // still points to the old one.
            currentTransport.exchange (next);
            if (opensItself (next->getCommType()))
            {
                startDeviceDetection();
            }
            else
            {
                // Set before open(), so that a quick openingSuccess finds the state it expects.
                setDeviceDetectionState (State::waitingForOpenToComplete);
                next->open();
            }
            break;
        }

        case State::invalid:
        case State::waitingForOpenToComplete:
        case State::checkDfuMode:
        case State::deviceInDfuMode:
        case State::waitingForCommsSwitchClose:
        case State::waitingForSystemInfo:
        case State::connected:
        case State::idle:
        default:
            break;
    }
}

void Comm::tryCurrentPort (NuvraComm* current)
{
    const auto candidate = getCurrentPortName();
    // A name without the marker is passed over, without an attempt to open it. An empty name goes
    // the same way.
    if (! candidate.contains (SerialPortLister::usbSerialMarker))
    {
        setDeviceDetectionState (State::tryNextPort);
        return;
    }

    // The path must be in place before open() is called below.
    if (current == &serialComm)
        serialComm.setPortPath (candidate);

    // Every transport waits from here, but just those that opensItself names are opened now; the
    // others report when they are open.
    setDeviceDetectionState (State::waitingForOpenToComplete);
    if (opensItself (current->getCommType()))
        current->open();
}

//==============================================================================
void Comm::handleSerialStatusUpdate (NuvraCommStatus status, juce::uint16 detail)
{
    // State and transport are read once, so the whole report is judged against the same pair.
    const auto state = deviceDetectionState.load();
    auto* current = currentTransport.load();

    switch (status)
    {
        case NuvraCommStatus::openingSuccess:
            if (state == State::waitingForOpenToComplete)
            {
                // An open port is not yet a connection: the instrument must first answer the
                // system information request queued here.
                setDeviceDetectionState (State::waitingForSystemInfo);
                queueRequestSystemInfo();
            }
            else
            {
                // An opening nobody waits for is undone: the link is reset and the port closed, so
                // it does not stay open behind a detection that knows nothing of it.
                reportGeneralCommsError (unexpectedStatusText ("openingSuccess", state));
                resetComms();
                current->close();
            }
            break;

        case NuvraCommStatus::openingFailure:
            setDeviceDetectionState (State::tryNextPort);
            break;

        case NuvraCommStatus::closingSuccess:
            // What a close means depends on the state: during an attempt it leads to the next
            // port, during a switch to the new transport, and on a connected link to a fresh list
            // of ports.
            if (state == State::waitingForOpenToComplete || state == State::waitingForSystemInfo)
                resetComms (State::tryNextPort);
            else if (state == State::waitingForCommsSwitchClose)
                resetComms (State::openingNewComms);
            else if (state == State::connected)
                resetComms (State::getList);
            else
            {
                reportGeneralCommsError (unexpectedStatusText ("closingSuccess", state));
                resetComms();
            }
            break;

        case NuvraCommStatus::timedOut:
            handleSerialTimeout ((juce::uint8) detail, state, current);
            break;

        case NuvraCommStatus::none:
        case NuvraCommStatus::openRequested:
        case NuvraCommStatus::opening:
        case NuvraCommStatus::closeRequested:
        case NuvraCommStatus::closing:
        case NuvraCommStatus::legacyFormatDetected:
        default:
            break;
    }
}

void Comm::handleSerialTimeout (juce::uint8 sequence, DeviceDetectionState state, NuvraComm* current)
{
    // The count goes up only while connected, because the second test is skipped otherwise. It is
    // compared before it is raised: with a tolerance of 3, three time-outs are let through and the
    // fourth disconnects.
    if (state == State::connected && timeoutCount++ >= maxToleratedTimeouts)
    {
        // Cleared so that the next connection starts with the full tolerance.
        timeoutCount = 0;
        resetComms();
        reportCriticalCommsError ("USB timeout error, disconnecting");
        current->close();
        return;
    }

    DebugLog (logTag, "Comm::packetTimedOut with sequence number: " + juce::String ((int) sequence));

    if (state == State::waitingForSystemInfo && opensItself (current->getCommType()))
    {
        // The request that makes the link connected went unanswered: with
        // nothing else queued this port is given up.
        const auto waiting = getSendQueueSize();
        packetTimedOut (sequence);
        // The resulting closingSuccess arrives in waitingForSystemInfo and moves detection to the
        // next port. The queue size was taken before packetTimedOut, so it describes the queue as
        // the time-out found it.
        if (waiting == 0)
            current->close();
        return;
    }

    packetTimedOut (sequence);
}

void Comm::handleMidiStatusUpdate (NuvraCommStatus status, juce::uint16 detail)
{
    const auto state = deviceDetectionState.load();
    auto* current = currentTransport.load();

    // Clears what belonged to the lost link: the active event, the transport, both queues, the
    // poll flags and the device. It leaves the detection state to its callers, which set it
    // afterwards.
    const auto resetLink = [this, current]
    {
        resetActiveSendEvent();
        current->reset();
        clearSendAndBulkTranferQueues();
        clearPollFlags();
        deviceDisconnected();
    };

    switch (status)
    {
        case NuvraCommStatus::openingSuccess:
            if (state == State::waitingForOpenToComplete)
            {
                setDeviceDetectionState (State::waitingForSystemInfo);
                queueRequestSystemInfo();
            }
            else
            {
                reportGeneralCommsError (unexpectedStatusText ("openingSuccess", state));
            }
            break;

        case NuvraCommStatus::closingSuccess:
            if (state == State::waitingForSystemInfo || state == State::connected)
            {
                resetLink();
                // Unlike serial, a closed MIDI link starts no new port scan; it waits for the
                // transport to report another opening.
                setDeviceDetectionState (State::waitingForOpenToComplete);
            }
            else if (state == State::waitingForCommsSwitchClose)
            {
                resetLink();
                setDeviceDetectionState (State::openingNewComms);
            }
            else
            {
                // Reported and otherwise ignored: the state stays as it is, where the serial
                // handler would reset the link.
                reportGeneralCommsError (unexpectedStatusText ("closingSuccess", state));
            }
            break;

        case NuvraCommStatus::timedOut:
            // Passes the full 16-bit detail, while the serial path narrows it to an 8-bit sequence
            // number.
            midiPacketTimedOut (detail);
            break;

        case NuvraCommStatus::none:
        case NuvraCommStatus::openRequested:
        case NuvraCommStatus::opening:
        case NuvraCommStatus::openingFailure:
        case NuvraCommStatus::closeRequested:
        case NuvraCommStatus::closing:
        case NuvraCommStatus::legacyFormatDetected:
        default:
            break;
    }
}

//==============================================================================
void Comm::checkForDfuMode()
{
    {
        // Bound to no tree: this thread reads the update flag from the link's
        // own copy and posts its status writes.
        PavonaRecoveryUtility utility { juce::ValueTree() };

        const auto bootVolume =
            PavonaRecoveryUtility::checkForDriveVolume (PavonaRecoveryUtility::BootloaderVolumeName);
        const bool bootloaderFound = bootVolume != juce::File() && bootVolume.isDirectory();

        // During a firmware update the bootloader volume is no sign of a stuck instrument, so the
        // recovery copy must keep out. The check then goes on to look for the fallback volume.
        if (bootloaderFound && ! firmwareUpdateStarted.started.load())
        {
            postTreeWrite ([this]
                           { commProperties.setConnectionStatus (CommProperties::BootloaderVolumeRecovery, false); });
            // Asked again because an update may have started since the first test; the copy is
            // then left out.
            if (! firmwareUpdateStarted.started.load())
                PavonaRecoveryUtility::updateIfNeeded (PavonaRecoveryUtility::BootloaderVolumeName,
                                                       PavonaRecoveryUtility::bootloader);
            DebugLog (logTag, "Bootloader mode detected; recovery firmware copied.");
        }
        else
        {
            const auto fallbackVolume =
                PavonaRecoveryUtility::checkForDriveVolume (PavonaRecoveryUtility::FallbackVolumeName);
            // A fallback volume is handled whether or not an update has started, since this branch
            // does not ask the flag.
            if (fallbackVolume != juce::File() && fallbackVolume.isDirectory())
            {
                postTreeWrite ([this]
                               { commProperties.setConnectionStatus (CommProperties::FallbackVolumeRecovery, false); });
                PavonaRecoveryUtility::updateIfNeeded (PavonaRecoveryUtility::FallbackVolumeName,
                                                       PavonaRecoveryUtility::fallbackLoader);
                DebugLog (logTag, "Fallback mode detected; recovery firmware copied.");
            }
        }
    }

    // Detection starts again on the message thread, whatever the check found,
    // behind the status written above; not once the link is stopping.
    postTreeWrite (
        [this]
        {
            // Tested when the posted function runs, not when it is posted, so a stop in between
            // still prevents the restart.
            if (! threadsStopped.load())
                startDeviceDetection();
        });
}
