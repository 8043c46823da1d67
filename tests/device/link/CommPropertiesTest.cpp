/*
 * Checks the record through which the link's state is shared: two CommProperties sit on one value
 * tree, one mostly writing and the other listening or reading. The tests cover the defaults, the
 * answers derived from stored values, which record hears which write, and the error reports, which
 * reach the listening records, the log and static lists at once. Those lists outlive a single
 * test, so the report tests compare them with a size taken beforehand.
 */
#include "device/link/CommProperties.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct BoundRecords
{
    juce::ValueTree parent { "Device" };
    CommProperties own, other;

    BoundRecords()
    {
        // This call comes first because it creates the child that the second record then finds;
        // both end up on the same node, and the parent keeps a single child.
        own.wrapOrCreate (parent);
        other.wrap (parent);
        own.valueTree.addListener (&own);
        other.valueTree.addListener (&other);
    }
    // The body runs while both records still exist, so neither is a registered listener by the
    // time it is destroyed.
    ~BoundRecords()
    {
        own.valueTree.removeListener (&own);
        other.valueTree.removeListener (&other);
    }
};
} // namespace

TEST (CommPropertiesTest, FreshRecordHoldsTheDefaultsAndNoTokenProperties)
{
    BoundRecords r;
    EXPECT_EQ (r.own.getConnectionStatus(), CommProperties::NotConnected);
    EXPECT_FALSE (r.own.getEnabled());
    EXPECT_EQ (r.own.getFirmwareVersion(), "-.-.-");
    EXPECT_EQ (r.own.getHardwareSerialNumber(), "---------");
    EXPECT_EQ (r.own.getMidiPortName(), "");
    // The fallback is true, so a missing property would fail here just as a true one would: the
    // property has to exist and hold false.
    EXPECT_FALSE ((bool) r.own.valueTree.getProperty (CommProperties::ReportCommsErrorPropertyId, true));
    EXPECT_FALSE ((bool) r.own.valueTree.getProperty (CommProperties::ReportCriticalCommsErrorPropertyId, true));
    EXPECT_FALSE (r.own.valueTree.hasProperty (CommProperties::RequestUserCallbackPropertyId));
    EXPECT_FALSE (r.own.valueTree.hasProperty (CommProperties::UserCallbackPropertyId));
    EXPECT_FALSE (r.own.valueTree.hasProperty (CommProperties::allowUsbMidi4AllId));
    // The property is absent, as checked above, and its getter then answers false.
    EXPECT_FALSE (r.own.getAllowUsbMidi4All());
    EXPECT_EQ (r.parent.getNumChildren(), 1);
    EXPECT_EQ (r.own.valueTree.getNumProperties(), 7);
    // Together with the count of seven, the first and last names pin the order in which the
    // properties are created.
    EXPECT_EQ (r.own.valueTree.getPropertyName (0), CommProperties::ConnectionStatusPropertyId);
    EXPECT_EQ (r.own.valueTree.getPropertyName (6), CommProperties::midiPortNameId);
}

TEST (CommPropertiesTest, DeviceModelFollowsStatusAndSerialNumberLength)
{
    struct Case
    {
        CommProperties::ConnectionStatus status;
        const char* serial;
        int model;
    };
    // While connected, nine characters mean model 1, ten mean model 2 and other lengths 0. The
    // characters themselves do not matter, so the placeholder of nine dashes counts as model 1. In
    // the other states tested the answer is 0 whatever the serial number.
    const Case cases[] = {
        { CommProperties::Connected, "ABCDEFGHI", 1 },
        { CommProperties::Connected, "123456789", 1 },
        { CommProperties::Connected, "ABCDEFGHIJ", 2 },
        { CommProperties::Connected, "ABCDEFGHIJK", 0 },
        { CommProperties::Connected, "", 0 },
        { CommProperties::Connected, "---------", 1 },
        { CommProperties::NotConnected, "ABCDEFGHI", 0 },
        { CommProperties::NotConnected, "ABCDEFGHIJ", 0 },
        { CommProperties::DfuMode, "ABCDEFGHIJ", 0 },
    };
    BoundRecords r;
    for (const auto& c : cases)
    {
        r.own.setConnectionStatus (c.status, false);
        r.own.setHardwareSerialNumber (c.serial, false);
        // Read through the other record, so the model has to come from the shared tree and not
        // from anything the writer keeps.
        EXPECT_EQ (r.other.getDeviceModel(), c.model) << c.status << " " << c.serial;
    }
}

TEST (CommPropertiesTest, WiredConnectionByLinkKindAndPortName)
{
    struct Case
    {
        CommType type;
        const char* portName;
        bool wired;
    };
    // Serial is wired whatever the port name says. MIDI is wired unless the name contains
    // "Bluetooth" with exactly this capital, so an empty name counts as wired. The simulator and
    // the unknown kind are never wired.
    const Case cases[] = {
        { SerialCommType, "Nuvrasol Lumo 2 Bluetooth", true },
        { MidiCommType, "", true },
        { MidiCommType, "Nuvrasol Lumo 2", true },
        { MidiCommType, "Nuvrasol Lumo 2 Bluetooth", false },
        { MidiCommType, "Bluetooth", false },
        { MidiCommType, "bluetooth", true },
        { SimulatorCommType, "", false },
        { UnknownCommType, "", false },
    };
    BoundRecords r;
    for (const auto& c : cases)
    {
        r.own.setValue (juce::String (c.portName), CommProperties::midiPortNameId, false);
        EXPECT_EQ (r.own.isWiredConnection (c.type), c.wired) << c.type << " " << c.portName;
    }
}

TEST (CommPropertiesTest, CallbacksHearOtherRecordsButNotTheirOwnExcludedWrites)
{
    BoundRecords r;
    // -1 stands for no status heard yet, since it differs from the value of Connected, which is 1.
    int ownEnabled = 0, otherEnabled = 0, otherStatus = -1;
    r.own.onEnabled = [&] (bool) { ++ownEnabled; };
    r.other.onEnabled = [&] (bool) { ++otherEnabled; };
    r.other.onConnectedStatus = [&] (CommProperties::ConnectionStatus s) { otherStatus = (int) s; };
    juce::int64 token = 0;
    r.own.onRequestUserCallback = [&] (juce::int64 t) { token = t; };

    // The final false leaves the writing record's own listener out, so only the other record's
    // callback runs.
    r.own.setValue (true, CommProperties::EnabledPropertyId, false);
    EXPECT_EQ (ownEnabled, 0);
    EXPECT_EQ (otherEnabled, 1);

    // A value tree reports only real changes, so this write has to flip the value set above to be
    // heard at all.
    r.other.setValue (false, CommProperties::EnabledPropertyId, false);
    EXPECT_EQ (ownEnabled, 1);

    r.own.setConnectionStatus (CommProperties::Connected, true);
    EXPECT_EQ (otherStatus, 1);

    // The token needs more than 32 bits, so a narrowing anywhere on its way would change it.
    r.other.setValue ((juce::int64) 1234567890123, CommProperties::RequestUserCallbackPropertyId, false);
    EXPECT_EQ (token, 1234567890123);
}

TEST (CommPropertiesTest, ErrorReportsLogListAndToggleTheirTriggers)
{
    BoundRecords r;
    int ownGeneral = 0, otherGeneral = 0, otherCritical = 0;
    r.own.onReportCommsError = [&] { ++ownGeneral; };
    r.other.onReportCommsError = [&] { ++otherGeneral; };
    r.other.onReportCriticalCommsError = [&] { ++otherCritical; };

    LogLineRecorder log;
    // The old sizes serve twice: to show that the list grew by one, and as the index of the new
    // text.
    const auto generalBefore = CommProperties::getCommsErrors().size();
    const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();

    // The bracket inside the text shows that the log line wraps the text as it stands, without
    // escaping it.
    r.own.reportGeneralCommsError ("odd ] text");
    r.own.reportCriticalCommsError ("Comms has stalled, disconnecting");

    EXPECT_EQ (ownGeneral, 0);
    EXPECT_EQ (otherGeneral, 1);
    EXPECT_EQ (otherCritical, 1);
    EXPECT_EQ (CommProperties::getCommsErrors().size(), generalBefore + 1);
    EXPECT_EQ (CommProperties::getCommsErrors()[generalBefore], "odd ] text");
    EXPECT_EQ (CommProperties::getCriticalCommsErrors()[criticalBefore], "Comms has stalled, disconnecting");
    EXPECT_EQ (log.count ("(Comm) -> [comms error: odd ] text ]"), 1) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.count ("[critical comms error: Comms has stalled, disconnecting ]"), 1);
}

TEST (CommPropertiesTest, AReportRepeatingTheLastOneIsListedOnceAndStillHeard)
{
    // A stall repeated every few seconds while polling is paused must not
    // grow the list for as long as the pause lasts.
    BoundRecords r;
    int heard = 0;
    r.other.onReportCommsError = [&] { ++heard; };
    const auto before = CommProperties::getCommsErrors().size();

    // Only a text equal to the one just before it is merged: the run of three gives one entry, the
    // busy error a second, and the stall after it a third. All five reports are still heard.
    for (const auto* text : { "midi comms has stalled", "midi comms has stalled", "midi comms has stalled",
                              "(GET) received ack with error (busy)", "midi comms has stalled" })
        r.own.reportGeneralCommsError (text);

    const auto errors = CommProperties::getCommsErrors();
    ASSERT_EQ (errors.size(), before + 3);
    EXPECT_EQ (errors[before], "midi comms has stalled");
    EXPECT_EQ (errors[before + 1], "(GET) received ack with error (busy)");
    EXPECT_EQ (errors[before + 2], "midi comms has stalled");
    EXPECT_EQ (heard, 5);
}

TEST (CommPropertiesTest, ConcurrentReportsAllLandAndToggleOncePerReport)
{
    BoundRecords r;
    // Atomic because the callback runs on the reporting thread: nothing pumps the message loop
    // here, yet all 50 calls are counted right after the join.
    std::atomic<int> heard { 0 };
    r.other.onReportCommsError = [&] { ++heard; };
    const auto before = CommProperties::getCommsErrors().size();

    // A report with nobody listening still lands in the list.
    CommProperties unattached;
    juce::ValueTree lonely ("Device");
    unattached.wrapOrCreate (lonely);

    std::thread a (
        [&]
        {
            // The number makes each text differ from the one before it, however the two threads
            // interleave, so no report is merged as a repeat.
            for (int i = 0; i < 50; ++i)
                r.own.reportGeneralCommsError ("a" + juce::String (i));
        });
    std::thread b (
        [&]
        {
            for (int i = 0; i < 50; ++i)
                unattached.reportGeneralCommsError ("b" + juce::String (i));
        });
    a.join();
    b.join();

    // Read only after both threads are joined, so the size is final: 50 texts from each thread.
    const auto errors = CommProperties::getCommsErrors();
    EXPECT_EQ (errors.size(), before + 100);
    int as = 0;
    for (int i = before; i < errors.size(); ++i)
        as += errors[i].startsWith ("a") ? 1 : 0;
    EXPECT_EQ (as, 50);
    // The reports of the second thread do not count here, because its record sits on a tree of its
    // own.
    EXPECT_EQ (heard.load(), 50);
}
