/*
 * Exercises the MIDI link against a loopback backend and a simulated instrument: which ports it
 * picks, how it frames, resends and refuses packets, and how it shares ports with MidiIo. SetUp
 * gives each test a new link whose callbacks store statuses and packets in the fixture. A test
 * then writes, plugs or closes, and waits by pumping the message loop, because the link's timers
 * run there. Tests with the simulated instrument call allowUsb (true) before opening, since its
 * port name has no Bluetooth word and would otherwise be skipped as unknown.
 */
#include "device/link/NuvraCommMidi.h"
#include "device/link/MidiIo.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/SimulatedMidiInstrument.h"
#include "support/StatusRecorder.h"

#include <gtest/gtest.h>

namespace
{
using S = NuvraCommStatus;
using Bytes = std::vector<uint8_t>;

const Bytes systemInfoRequest { 0x02, 0x01, 0x00, 0x01 };

struct MidiFixture : ::testing::Test
{
    LoopbackMidiBackend backend;
    juce::ValueTree device { "Device" };
    std::unique_ptr<NuvraCommMidi> link;
    StatusRecorder statuses;
    std::mutex lock;
    // Guarded by lock, because the packet callback appends here while the test thread may be
    // reading; take the lock for direct access, or go through packetCount().
    std::vector<std::pair<Bytes, uint8_t>> packets;

    void SetUp() override
    {
        auto* io = MidiIo::getInstance();
        io->setWantedInputName ("Nuvrasol Lumo 2");
        io->setWantedOutputName ("Nuvrasol Lumo 2");
        makeLink();
    }

    void TearDown() override
    {
        // The link goes first because its callbacks use statuses, lock and packets. Those members
        // are declared after it, so C++ would destroy them before it if this were left to the
        // fixture's destructor.
        link.reset();
        MidiIo::deleteInstance();
        MessageLoopWait::pumpFor (20); // retired resend timers go on the message thread
    }

    // Also called in mid-test to replace the link. The new link is constructed before the
    // assignment destroys the old one, and it wraps the same device tree, so settings a test
    // depends on should be set again afterwards.
    void makeLink()
    {
        link = std::make_unique<NuvraCommMidi>();
        link->connectionProperties.wrapOrCreate (device);
        link->setStatusCallback ([this] (S s, uint16_t d) { statuses.record (s, d); });
        link->setPacketCallback (
            [this] (const uint8_t* p, uint16_t n, uint8_t seq)
            {
                std::lock_guard<std::mutex> l (lock);
                packets.push_back ({ Bytes (p, p + n), seq });
            });
    }

    void allowUsb (bool allow)
    {
        link->connectionProperties.setValue (allow, CommProperties::allowUsbMidi4AllId, false);
    }

    // A failed ASSERT here returns from this helper only, not from the calling test, so the lines
    // after the call still run.
    void openLink()
    {
        link->open();
        ASSERT_TRUE (statuses.waitFor (S::openingSuccess, 10000));
        ASSERT_EQ (link->getLinkState(), NuvraCommMidi::Open);
    }

    size_t packetCount()
    {
        std::lock_guard<std::mutex> l (lock);
        return packets.size();
    }
};

using NuvraCommMidiTest = MidiFixture;
} // namespace

TEST_F (NuvraCommMidiTest, PortQualificationAndUsbPreference)
{
    struct Case
    {
        const char* what;
        bool allowUsb;
        juce::StringArray ports;
        juce::StringArray chosen;
        // skipped counts ports whose name doesn't qualify; ignored counts qualifying ports passed
        // over because a better USB port is present.
        int skipped, ignored;
    };
    // In the third case Drum, Bass Bluetooth and Chord are refused by name even though one of them
    // says Bluetooth, giving skipped 3 and ignored 0. In the second case the Bluetooth port does
    // qualify but loses to the USB one, giving skipped 0 and ignored 1.
    const Case cases[] = {
        { "Bluetooth only without USB allowed",
          false,
          { "Nuvrasol Lumo 2 Bluetooth", "Nuvrasol Lumo 2" },
          { "Nuvrasol Lumo 2 Bluetooth" },
          1,
          0 },
        { "USB preferred when allowed",
          true,
          { "Nuvrasol Lumo 2 Bluetooth", "Nuvrasol Lumo 2" },
          { "Nuvrasol Lumo 2" },
          0,
          1 },
        { "secondary ports never",
          true,
          { "Nuvrasol Lumo 2 Drum", "Nuvrasol Lumo 2 Bass Bluetooth", "Nuvrasol Lumo 2 Chord", "Nuvrasol Lumo 2" },
          { "Nuvrasol Lumo 2" },
          3,
          0 },
        { "two Bluetooth ports both kept",
          false,
          { "Nuvrasol Lumo 2 Bluetooth A", "Nuvrasol Lumo 2 Bluetooth B" },
          { "Nuvrasol Lumo 2 Bluetooth A", "Nuvrasol Lumo 2 Bluetooth B" },
          0,
          0 },
        { "MIDIOUT dropped beside another USB port",
          true,
          { "Nuvrasol Lumo 2 MIDIOUT", "Nuvrasol Lumo 2" },
          { "Nuvrasol Lumo 2" },
          0,
          1 },
        { "a lone MIDIOUT port stays", true, { "Nuvrasol Lumo 2 MIDIOUT" }, { "Nuvrasol Lumo 2 MIDIOUT" }, 0, 0 },
        { "instrument word is case-sensitive", true, { "nuvrasol lumo 2 Bluetooth", "NUVRASOL LUMO" }, {}, 2, 0 },
        { "first generation name qualifies too",
          false,
          { "Nuvrasol Lumo Bluetooth" },
          { "Nuvrasol Lumo Bluetooth" },
          0,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        backend.unplugAll();
        makeLink();
        allowUsb (c.allowUsb);
        int n = 0;
        // Port i gets the id stem "p" + i, from which the backend ids "p0-in" and "p0-out" checked
        // below are formed.
        for (auto& name : c.ports)
            backend.plugDevice (name, "p" + juce::String (n++));

        LogLineRecorder log;
        const int inputResult = link->updateDeviceList (true);
        const int outputResult = link->updateDeviceList (false);
        EXPECT_EQ (link->getDeviceNames (true), c.chosen);
        EXPECT_EQ (link->getDeviceNames (false), c.chosen);
        EXPECT_EQ (inputResult, c.chosen.isEmpty() ? 0 : 1);
        EXPECT_EQ (outputResult, c.chosen.isEmpty() ? 0 : 1);
        // This message names the input direction, so it appears once per skipped port over the two
        // scans. The next two messages are worded alike for both directions and are therefore
        // expected twice per port.
        EXPECT_EQ (log.count ("NuvraCommMidi::updateDeviceList: skipping input device with unknown name "), c.skipped);
        EXPECT_EQ (log.count ("Because there's a USB device available, ignoring midi device "), 2 * c.ignored);
        EXPECT_EQ (log.count ("succeeded !"), 2 * c.chosen.size());
        for (int i = 0; i < c.ports.size(); ++i)
        {
            const bool chosen = c.chosen.contains (c.ports[i]);
            EXPECT_EQ (backend.countOpenInputs ("p" + juce::String (i) + "-in"), chosen ? 1 : 0) << c.ports[i];
            EXPECT_EQ (backend.countOpenOutputs ("p" + juce::String (i) + "-out"), chosen ? 1 : 0) << c.ports[i];
        }
        if (! c.chosen.isEmpty())
        {
            // With several chosen ports the last one gives its name to the properties: for the two
            // Bluetooth ports that is "Nuvrasol Lumo 2 Bluetooth B".
            EXPECT_EQ (link->connectionProperties.getMidiPortName(), c.chosen[c.chosen.size() - 1]);
        }
    }
}

// A choice is sticky: a scan doesn't swap a working port for a preferred one, which would break a
// running connection. Only when the chosen port disappears is the selection made afresh.
TEST_F (NuvraCommMidiTest, ScanKeepsItsChoiceUntilTheListEmpties)
{
    allowUsb (true);
    backend.setInputs ({ { "Nuvrasol Lumo 2 Bluetooth", "bt" }, { "Other", "o" } });
    EXPECT_EQ (link->updateDeviceList (true), 1);
    // This second scan uses up the one-time log of the port list, so that the recorder created
    // next can demand complete silence.
    EXPECT_EQ (link->updateDeviceList (true), 0); // logs the ports now connected

    LogLineRecorder log;
    EXPECT_EQ (link->updateDeviceList (true), 0); // unchanged: no log, no activity
    EXPECT_EQ (log.lines().size(), 0) << log.lines().joinIntoString ("\n");

    // Reordered, and a better port appears: nothing is removed or added.
    backend.setInputs ({ { "Nuvrasol Lumo 2", "usb" }, { "Other", "o" }, { "Nuvrasol Lumo 2 Bluetooth", "bt" } });
    // USB is allowed and would win a fresh selection, yet the result is 0 because the Bluetooth
    // port is still listed.
    EXPECT_EQ (link->updateDeviceList (true), 0);
    EXPECT_EQ (link->getDeviceNames (true), juce::StringArray { "Nuvrasol Lumo 2 Bluetooth" });
    EXPECT_EQ (backend.countOpenInputs ("usb"), 0);

    // The chosen port goes away: closed (bit 8) and the better one taken.
    backend.setInputs ({ { "Nuvrasol Lumo 2", "usb" } });
    // Both things happen in one scan: 0x100 for the port closed plus 0x001 for the port newly
    // chosen.
    EXPECT_EQ (link->updateDeviceList (true), 0x101);
    EXPECT_EQ (log.count ("closing input port Nuvrasol Lumo 2 Bluetooth bt succeeded !"), 1);
    EXPECT_EQ (backend.countOpenInputs ("bt"), 0);
    EXPECT_EQ (backend.countOpenInputs ("usb"), 1);
    int exact = 0;
    // Matching the end of the line proves that nothing follows the single port. The line logged
    // for the reordered list names three ports and ends with the Bluetooth one, so it isn't
    // counted.
    for (auto& line : log.lines())
        exact += line.endsWith ("The available midi devices have changed: Nuvrasol Lumo 2 usb, ") ? 1 : 0;
    EXPECT_EQ (exact, 1);
}

// Choosing a port and opening it are separate: the result and isOutputAvailable() report the
// choice, even when the backend refuses to open the port.
TEST_F (NuvraCommMidiTest, PortThatFailsToOpenStaysChosenAndUnopened)
{
    allowUsb (true);
    backend.plugDevice ("Nuvrasol Lumo 2", "lumo");
    backend.setOpenFails ("lumo-out", true);
    LogLineRecorder log;
    EXPECT_EQ (link->updateDeviceList (false), 1);
    EXPECT_EQ (log.count ("NuvraCommMidi::openDevice: opening output device Nuvrasol Lumo 2 lumo-out failed !"), 1);
    EXPECT_TRUE (link->isOutputAvailable());
    backend.setOpenFails ("lumo-out", false);
    // The port is already among the chosen ones, so the scan sees no change and makes no second
    // attempt, although opening would now work.
    EXPECT_EQ (link->updateDeviceList (false), 0); // not retried while listed
    EXPECT_EQ (backend.countOpenOutputs ("lumo-out"), 0);
}

TEST_F (NuvraCommMidiTest, FramesTravelAsSysExBothWaysWithTheSimulatedInstrument)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    instrument.setSystemInfo (2, 5, 7, 496);
    openLink();

    // A type byte with nothing after it is a complete frame to the link but an invalid request to
    // the instrument, so it tests framing and the error reply together.
    const uint8_t lone = 0x02;
    link->write (&lone, 1, 7, true, CommsSignatureVersion1);
    link->write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 8, true, CommsSignatureVersion2);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return packetCount() == 2; }, 5000));

    const auto sent = instrument.getSysExReceived();
    ASSERT_EQ (sent.size(), 2u);
    // The eight frame bytes 2D 3E 07 00 01 02 9D AE are repacked into seven-bit groups, lowest
    // bits first, because SysEx data bytes must stay below 0x80. For example 0x3E shifted left by
    // one gives 0x7C, and 0x07 shifted by two gives 0x1C. The 64 bits need ten groups, which with
    // F0 and F7 makes twelve bytes.
    const Bytes golden { 0xF0, 0x2D, 0x7C, 0x1C, 0x00, 0x10, 0x40, 0x40, 0x4E, 0x2E, 0x01, 0xF7 };
    EXPECT_EQ (Bytes (sent[0].getRawData(), sent[0].getRawData() + sent[0].getRawDataSize()), golden);
    // The packed form of the first signature byte 0x82 would be 0x02, so a 0x00 in this place can
    // only be the marker put before the packed frame.
    EXPECT_EQ (sent[1].getRawData()[1], 0x00); // version 2 carries the 0x00 marker

    std::lock_guard<std::mutex> l (lock);
    EXPECT_EQ (packets[0].first, (Bytes { 0x01, 0x00, 0x02 })); // a GET without parameter is refused
    // The reply repeats the four request bytes and then adds five bytes of system information.
    EXPECT_EQ (packets[1].first, (Bytes { 0x02, 0x01, 0x00, 0x01, 2, 5, 7, 0x01, 0xF8 }));
    EXPECT_EQ (packets[1].second, 8);
}

// One write plus five resends makes six copies. The time-out is reported once and leaves the link
// open, so a later write needs no new open().
TEST_F (NuvraCommMidiTest, UnansweredFrameIsSentSixTimesThenTimesOutOnce)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    instrument.setSilent (true);
    openLink();
    LogLineRecorder log;

    const auto written = juce::Time::getMillisecondCounterHiRes();
    link->write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 1, true, CommsSignatureVersion1);
    ASSERT_TRUE (statuses.waitFor (S::timedOut, 15000));
    // Message-thread timers may fire early on a loaded machine; hence the margins.
    EXPECT_GE (statuses.firstTimeOf (S::timedOut) - written, 5 * 900.0);
    MessageLoopWait::pumpFor (1500); // nothing follows the time-out

    EXPECT_EQ (backend.countSent ("lumo-out"), 6);
    EXPECT_EQ (statuses.count (S::timedOut), 1);
    // The time-out carries 0 here, not the sequence byte 1 of the frame that went unanswered.
    EXPECT_EQ (statuses.entries().back(), (StatusRecorder::Entry { S::timedOut, 0 }));
    const auto retries = log.matching ("(MidiComm) -> auto retry timeout #");
    ASSERT_EQ (retries.size(), 5);
    // Retries are numbered from 0, so the five resends end with #0 to #4.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (retries[i].endsWith ("#" + juce::String (i))) << retries[i];
    EXPECT_EQ (log.count ("(MidiComm) -> !!! Timed out !!!"), 1);
    EXPECT_TRUE (link->isOpen());

    const auto requests = instrument.getRequests();
    ASSERT_EQ (requests.size(), 6u);
    // Copy i follows i resend intervals, each allowed to be as short as 800 ms: the first copy has
    // no lower bound and the sixth must arrive at least 4000 ms after the write.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_GE (requests[i].receivedAtMs - written, 800.0 * (double) i) << i; // one resend a second
}

TEST_F (NuvraCommMidiTest, AnyArrivingSysExOrANewFrameCancelsThePendingResend)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    instrument.setSilent (true);
    openLink();

    link->write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 1, true, CommsSignatureVersion1);
    // This is well-formed SysEx but no valid frame, which shows that arrival alone stops the
    // resend, whatever the content. The 1500 ms wait below is longer than the one-second interval,
    // so a resend still pending would show up as a second send.
    const uint8_t junk[] = { 0xF0, 0x11, 0x22, 0xF7 };
    instrument.sendMidi (juce::MidiMessage (junk, (int) sizeof (junk)));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    MessageLoopWait::pumpFor (1500);
    EXPECT_EQ (backend.countSent ("lumo-out"), 1);

    // A second frame written while the first waits replaces its resend.
    backend.clearSent();
    // The request record must be emptied as well, because the total of three checked at the end
    // would otherwise include the frame from the first half.
    instrument.clearRecord();
    link->write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 2, true, CommsSignatureVersion1);
    // Half an interval: the first frame's resend is still pending when the next write arrives.
    MessageLoopWait::pumpFor (500);
    link->write (systemInfoRequest.data(), (uint16_t) systemInfoRequest.size(), 3, true, CommsSignatureVersion1);
    const auto copiesOf = [&] (int sequence)
    {
        int n = 0;
        for (auto& r : instrument.getRequests())
            n += r.sequence == sequence ? 1 : 0;
        return n;
    };
    // The resend comes a second after the write, later on a loaded machine.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return copiesOf (3) >= 2; }, 10000));
    // This calls the link's own reset(), not that of the unique_ptr, so the link survives. It
    // stops further resends before the copies are counted.
    link->reset();
    EXPECT_EQ (copiesOf (2), 1); // never resent after the second frame
    EXPECT_EQ (copiesOf (3), 2); // written, then resent once
    EXPECT_EQ (instrument.getRequests().size(), 3u);
}

TEST_F (NuvraCommMidiTest, OversizedFramesAndBodiesAreRefused)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    instrument.setSilent (true);
    openLink();
    LogLineRecorder log;

    // The frame adds seven bytes to the payload: 1785 gives 1792, which is refused before anything
    // is sent, while 1784 gives 1791 and still passes.
    Bytes payload (1785, 0x03);
    link->write (payload.data(), (uint16_t) payload.size(), 1, true, CommsSignatureVersion1);
    EXPECT_EQ (backend.countSent ("lumo-out"), 0);
    EXPECT_EQ (log.count ("ERROR - write refused: frame of 1792 bytes"), 1);

    payload.resize (1784);
    link->write (payload.data(), (uint16_t) payload.size(), 2, true, CommsSignatureVersion1);
    ASSERT_TRUE (instrument.waitForRequests (1, 5000));
    EXPECT_EQ (instrument.getRequests()[0].payload.size(), 1784u);
    // The silent instrument never answers the accepted frame, so its resends are stopped here
    // before the receiving side is tested.
    link->reset();

    // The filler stays below 0x80, as SysEx data must. Without the F0 and F7 ends, 3000 bytes
    // leave the body of 2998 named in the log.
    Bytes huge (3000, 0x10);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    instrument.sendMidi (juce::MidiMessage (huge.data(), (int) huge.size()));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    EXPECT_EQ (log.count ("ERROR - dropping a SysEx body of 2998 bytes"), 1);
    EXPECT_EQ (packetCount(), 0u);
}

TEST_F (NuvraCommMidiTest, PortHandOverAndPassThroughOfTheInstrumentsMidi)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    auto* io = MidiIo::getInstance();
    io->beginPolling();
    ASSERT_TRUE (io->isInputOpen());

    struct Counter : MidiIo::MidiListenerType
    {
        // Atomic because the callback may run on a different thread from the one reading the
        // count.
        std::atomic<int> notes { 0 };
        void midiCallback (const juce::MidiMessage& m) override { notes += m.isNoteOn() ? 1 : 0; }
    } listener;

    link->open();
    // open() takes the ports from MidiIo at once, but the link's own input is opened later.
    // Stopping the manager's timer matters, since its poll could otherwise take the port again.
    EXPECT_FALSE (io->isTimerRunning());
    EXPECT_FALSE (io->isInputOpen());
    EXPECT_EQ (backend.countOpenInputs ("lumo-in"), 0);
    io->addInputListener (&listener);

    // While opening, the instrument's notes are dropped.
    instrument.sendMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    ASSERT_TRUE (statuses.waitFor (S::openingSuccess, 10000));
    EXPECT_EQ (listener.notes.load(), 0);

    instrument.sendMidi (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90));
    ASSERT_TRUE (backend.waitUntilDelivered (5000));
    EXPECT_EQ (listener.notes.load(), 1);

    // Closing hands the ports back and restarts the manager's poll.
    link->close();
    // close() only records the request. The ports are released later, while the message loop is
    // pumped, and closingSuccess marks the end.
    EXPECT_EQ (link->getLinkState(), NuvraCommMidi::CloseRequested);
    ASSERT_TRUE (statuses.waitFor (S::closingSuccess, 10000));
    EXPECT_EQ (link->getLinkState(), NuvraCommMidi::Closed);
    EXPECT_FALSE (link->isTimerRunning());
    EXPECT_TRUE (io->isTimerRunning());
    EXPECT_TRUE (io->isInputOpen());
    EXPECT_EQ (statuses.count (S::closingSuccess), 1);
    // The listener is a local object, while MidiIo lives on until TearDown, so it has to be
    // removed before this scope ends.
    io->removeInputListener (&listener);
}

TEST_F (NuvraCommMidiTest, VanishedInstrumentClosesTheLinkAndItsReturnReopensIt)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    openLink();
    LogLineRecorder log;

    instrument.unplug();
    ASSERT_TRUE (statuses.waitFor (S::closingSuccess, 10000));
    // Losing the instrument doesn't cancel the wish to be connected: the link reports the close
    // but goes back to Opening, a state in which isOpen() is still true. That is why plugging in
    // again needs no second open().
    EXPECT_EQ (link->getLinkState(), NuvraCommMidi::Opening);
    EXPECT_TRUE (link->isOpen());
    EXPECT_EQ (log.count ("deviceOpened = false"), 1);

    instrument.plug();
    // The 2 waits for the second openingSuccess; the first was already recorded by openLink().
    ASSERT_TRUE (statuses.waitFor (S::openingSuccess, 10000, 2));
    EXPECT_EQ (statuses.statuses(), (std::vector<S> { S::openingSuccess, S::closingSuccess, S::openingSuccess }));
}

TEST_F (NuvraCommMidiTest, CloseThenOpenBeforeTheTickKeepsThePorts)
{
    allowUsb (true);
    SimulatedMidiInstrument instrument (backend, "Nuvrasol Lumo 2", "lumo");
    openLink();
    link->open(); // already open: nothing
    link->close();
    // Nothing pumps the message loop between the two calls, so the close request is overtaken
    // before it is carried out. The link reports opening again without a closingSuccess in
    // between.
    link->open();
    EXPECT_EQ (link->getLinkState(), NuvraCommMidi::Opening);
    ASSERT_TRUE (statuses.waitFor (S::openingSuccess, 10000, 2));
    EXPECT_EQ (statuses.count (S::closingSuccess), 0);
    EXPECT_EQ (backend.countOpenInputs ("lumo-in"), 1);
}
