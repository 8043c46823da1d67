#pragma once

#include "device/link/CommProperties.h"
#include "device/link/MidiDeviceListEntry.h"
#include "device/link/NuvraComm.h"
#include "foundation/DeadlineTimer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The link to the instrument over MIDI: each frame travels as one SysEx
    message, packed seven into eight. It finds the instrument's ports itself
    on a 1500 ms poll, takes them from the MIDI port manager while the link
    is opening or open and gives them back when it closes, passes the
    instrument's ordinary MIDI on to the manager's listeners, and resends an
    unanswered frame every 1000 ms, five times, before reporting a time-out.
    It reports its statuses straight through the status callback. */
class NuvraCommMidi : public NuvraComm, public juce::MidiInputCallback, public juce::Timer
{
public:
    enum LinkState
    {
        Closed = 0,
        CloseRequested = 1,
        Open = 2,
        Opening = 3
    };

    /** A one-shot resend: fires once, then hands its message to the callable. */
    class Timeout : public DeadlineTimer
    {
    public:
        Timeout (std::function<void (const juce::MidiMessage&)> action, const juce::MidiMessage& message,
                 juce::uint64 resendGeneration)
            : generation (resendGeneration), callable (std::move (action)), stored (message)
        {
        }
        ~Timeout() override { stopTimer(); }

        const juce::MidiMessage& getMessage() const { return stored; }

        /** Tells this resend from the ones that replaced it. */
        const juce::uint64 generation;

    private:
        void deadlineReached() override;

        std::function<void (const juce::MidiMessage&)> callable;
        juce::MidiMessage stored;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timeout)
    };

    static constexpr int pollIntervalMs = 1500;
    static constexpr int resendIntervalMs = 1000;
    static constexpr int resendLimit = 5;

    NuvraCommMidi();
    ~NuvraCommMidi() override;

    void open() override;
    bool isOpen() override;
    void close() override;
    void reset() override;
    bool isOutputAvailable() override;
    void setResponseReceived (uint8_t sequence) override;

    /** Sends the frame as one SysEx message and arms its resend; a frame too
        long for the packer is refused and logged. Works in every link state. */
    void write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                CommsSignatureVersion version) override;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}
    void timerCallback() override;

    /** Sends one message to every open output of the instrument and manages its resend. */
    void sendMidiMessage (const juce::MidiMessage& message);

    /** Closes every port of both lists and reports the link closed. */
    void closeInternal();

    /** The port scan: bit 8 set when a port closed because its device went
        away, low byte 1 when an open was attempted. */
    int updateDeviceList (bool isInput);

    /** Closes the port of one list entry; the entry stays in its list. */
    void closeDevice (bool isInput, int index);

    LinkState getLinkState() const { return (LinkState) linkState.load(); }

    /** Names of the entries in the input or output list. */
    juce::StringArray getDeviceNames (bool isInput) const;

    /** Bound by the owner to the shared connection node. */
    CommProperties connectionProperties;

private:
    bool qualifies (const juce::String& name) const;
    void resendAction (const juce::MidiMessage& message, juce::uint64 generation);
    void sendMidiMessageInternal (const juce::MidiMessage& message, juce::uint64 resendOf);
    void sendToOutputs (const juce::MidiMessage& message);
    void reportStatus (NuvraCommStatus status);
    static void retire (std::unique_ptr<Timeout> timeout);

    std::recursive_mutex resendLock; // the pending resend and the count's decisions
    std::unique_ptr<Timeout> pendingResend;
    juce::uint64 nextGeneration = 1;
    std::atomic<int> resendCount { 0 };

    juce::CriticalSection listsLock; // the two lists; never held while a port is stopped
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputList, outputList;
    std::atomic<int> linkState { Closed };
    juce::String lastConnectedPorts, lastAvailablePorts;

    std::mutex parserLock; // inputs may deliver on more than one thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraCommMidi)
};
