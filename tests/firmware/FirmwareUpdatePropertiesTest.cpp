/*
 * Checks the property record through which parts of the program share firmware update state in one
 * runtime ValueTree. Two records wrap the same node: a write through one calls the other's
 * callbacks but not its own. Most values arrive at once on the writing thread, whereas status
 * texts are posted and arrive when the message loop runs. Tests that look at statuses therefore
 * have to run that loop first.
 */
#include "firmware/FirmwareUpdateProperties.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace
{
using FUP = FirmwareUpdateProperties;

// Two records over one node, each listening through its own tree handle. The first creates the
// node, so it has to come before the second, which wraps what is already there. The destructor
// removes both listeners while the records they point to still exist.
struct TwoRecords
{
    juce::ValueTree runtimeDeviceTree { "PavonaType" };
    FUP own, other;

    TwoRecords()
    {
        own.wrapOrCreate (runtimeDeviceTree);
        other.wrap (runtimeDeviceTree);
        own.valueTree.addListener (&own);
        other.valueTree.addListener (&other);
    }
    ~TwoRecords()
    {
        own.valueTree.removeListener (&own);
        other.valueTree.removeListener (&other);
    }
};
} // namespace

TEST (FirmwareUpdatePropertiesTest, NewNodeHoldsTheDefaultsAndTheStatusArrivesOnTheMessageThread)
{
    TwoRecords r;
    ASSERT_EQ (r.runtimeDeviceTree.getNumChildren(), 1);
    EXPECT_EQ (r.own.valueTree.getType(), juce::Identifier ("LumoRuntime"));
    EXPECT_EQ (r.own.valueTree.getProperty (FUP::FirmwareUploadProgressPropertyId).toString(), "0,0");
    EXPECT_FALSE (r.own.getFirmwareUpdateStarted());
    EXPECT_FALSE (r.own.getFirmwareUploadRunning());
    EXPECT_FALSE (r.own.getUsingLegacyCommsFormat());
    // The getter would give false for a missing property as well, so presence is checked
    // separately. The serial port name, by contrast, is not created with the node.
    EXPECT_TRUE (r.own.valueTree.hasProperty (FUP::UsingLegacyCommsFormatId));
    EXPECT_FALSE (r.own.valueTree.hasProperty (FUP::SerialPortNameId));
    // The initial "Idle" is posted, not written during creation, so the status is still empty
    // until the loop has run.
    EXPECT_EQ (r.own.getFirmwareUploadStatus(), "");

    EXPECT_TRUE (MessageLoopWait::until ([&] { return r.own.getFirmwareUploadStatus() == "Idle"; }, 10000));
}

TEST (FirmwareUpdatePropertiesTest, ProgressTextsGiveTwoSixteenBitNumbers)
{
    struct Case
    {
        const char* text;
        int first, second;
    };
    // The text is split at the comma, and a missing or non-numeric part gives 0. Numbers are cut
    // to 16 signed bits: 70000 - 65536 = 4464, and 65535 becomes -1.
    const Case cases[] = {
        { "0,0", 0, 0 },     { "12,34", 12, 34 },    { "7", 7, 0 },     { "", 0, 0 },         { "abc,5", 0, 5 },
        { " 9, -3", 9, -3 }, { "70000,1", 4464, 1 }, { "5x,6y", 5, 6 }, { "65535,0", -1, 0 }, { ",8", 0, 8 },
    };

    TwoRecords r;
    std::pair<int, int> heard { -100, -100 };
    r.other.onFirmwareUploadProgress = [&] (juce::int16 a, juce::int16 b) { heard = { a, b }; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        heard = { -100, -100 };
        // Setting a ValueTree property to the value it already holds notifies nobody. Without a
        // different text in between, the first case, "0,0", would equal the node's default and
        // call nothing.
        r.own.setValue (juce::String ("other"), FUP::FirmwareUploadProgressPropertyId, false);
        r.own.setValue (juce::String (c.text), FUP::FirmwareUploadProgressPropertyId, false);
        EXPECT_EQ (heard.first, c.first);
        EXPECT_EQ (heard.second, c.second);
    }
}

TEST (FirmwareUpdatePropertiesTest, OtherRecordsHearWritesOnTheWritingThreadButTheWriterDoesNot)
{
    TwoRecords r;
    int ownRunning = 0, otherRunning = 0, ownCancel = 0, otherCancel = 0;
    juce::String otherPort;
    r.own.onFirmwareUploadRunning = [&] (bool) { ++ownRunning; };
    r.other.onFirmwareUploadRunning = [&] (bool) { ++otherRunning; };
    r.own.onFirmwareUploadCancel = [&] { ++ownCancel; };
    r.other.onFirmwareUploadCancel = [&] { ++otherCancel; };
    r.other.onSerialPortName = [&] (juce::String port) { otherPort = port; };

    r.own.setValue (true, FUP::FirmwareUploadRunningId, false);
    // The cancel property is a trigger: the change itself is the signal, not the value. Toggling
    // makes sure there is a change to hear.
    r.own.toggleValue (FUP::FirmwareUploadCancelTriggerPropertyId, false);
    r.own.setSerialPortForFwUpdater ("/dev/ttyACM0", false);

    // The message loop has not been run since the writes, so these counts show that the callbacks
    // ran inside the write calls.
    EXPECT_EQ (ownRunning, 0);
    EXPECT_EQ (otherRunning, 1);
    EXPECT_EQ (ownCancel, 0);
    EXPECT_EQ (otherCancel, 1);
    EXPECT_EQ (otherPort, "/dev/ttyACM0");
    EXPECT_EQ (r.own.getSerialPortName(), "/dev/ttyACM0");

    // Started has no callback; changing it calls nothing.
    r.other.onFirmwareUploadRunning = [&] (bool) { ADD_FAILURE(); };
    r.own.setValue (true, FUP::FirmwareUpdateStartedId, false);
}

TEST (FirmwareUpdatePropertiesTest, SameStatusTwiceIsHeardOnceAndADestroyedRecordIsSkipped)
{
    TwoRecords r;
    // The posted "Idle" has to arrive before the callback is set, or it would be heard ahead of
    // the statuses under test.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return r.own.getFirmwareUploadStatus() == "Idle"; }, 10000));

    juce::StringArray heard;
    r.other.onFirmwareUploadStatus = [&] (juce::String status)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        heard.add (status);
    };

    r.own.setFirmwareUploadStatus (FUP::FirmwareUploadStatusFailed, false);
    r.own.setFirmwareUploadStatus (FUP::FirmwareUploadStatusFailed, false);
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (10000));
    EXPECT_EQ (heard, juce::StringArray ("Upload Failed"));

    // Quick changes are each heard with their own value: the last one is
    // never heard twice (a result dialog would open twice).
    heard.clear();
    // All three are posted before the loop runs, so each post has to carry its own text. Reading
    // the latest status on arrival would give "Upload Failed" three times.
    for (const auto& status : { FUP::FirmwareUploadStatusDownloadingInfo, FUP::FirmwareUploadStatusDownloadingUpdate,
                                FUP::FirmwareUploadStatusFailed })
        r.own.setFirmwareUploadStatus (status, false);
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (10000));
    EXPECT_EQ (heard, juce::StringArray ({ "Downloading Update Info", "Downloading Update", "Upload Failed" }));

    // A record destroyed before its posted write runs writes nothing.
    {
        FUP shortLived;
        shortLived.wrap (r.runtimeDeviceTree);
        shortLived.setFirmwareUploadStatus (FUP::FirmwareUploadStatusSuccess, false);
    }
    ASSERT_TRUE (MessageLoopWait::runPostedMessages (10000));
    // The success status was still waiting when its record went out of scope, so the earlier
    // failure remains.
    EXPECT_EQ (r.own.getFirmwareUploadStatus(), "Upload Failed");
}
