/*
 * Checks the small records and name tables that the link builds on: the texts for detection states
 * and error codes, the reset of a send event and the copying of a poll entry. The first three
 * tests work on plain values and need no link. The last one connects to the simulated instrument,
 * has it refuse one SET per error code and reads the resulting names from the log.
 */
#include "device/link/CommLinkFixture.h"
#include "device/link/DeviceDetectionState.h"
#include "device/link/PollEntry.h"
#include "device/link/SendEvent.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

TEST (CommRecordsTest, DetectionStatesAreNamedForErrorTexts)
{
    // As the link's error texts show them ("... received while in Device
    // Detection State: DeviceDetectionState::getList").
    using S = DeviceDetectionState;
    // The last two rows cast numbers that belong to no named state, one above the range and one
    // below it; both have to fall through to the fallback text.
    const std::pair<S, const char*> rows[] = {
        { S::invalid, "DeviceDetectionState::invalid" },
        { S::getList, "DeviceDetectionState::getList" },
        { S::tryCurrentPort, "DeviceDetectionState::tryCurrentPort" },
        { S::waitingForOpenToComplete, "DeviceDetectionState::waitingForOpenToComplete" },
        { S::tryNextPort, "DeviceDetectionState::tryNextPort" },
        { S::startDfuCheck, "DeviceDetectionState::startDfuCheck" },
        { S::checkDfuMode, "DeviceDetectionState::checkDfuMode" },
        { S::deviceInDfuMode, "DeviceDetectionState::deviceInDfuMode" },
        { S::startingCommsSwitch, "DeviceDetectionState::startingCommsSwitch" },
        { S::waitingForCommsSwitchClose, "DeviceDetectionState::waitingForCommsSwitchClose" },
        { S::openingNewComms, "DeviceDetectionState::openingNewComms" },
        { S::waitingForSystemInfo, "DeviceDetectionState::waitingForSystemInfo" },
        { S::connected, "DeviceDetectionState::connected" },
        { S::idle, "DeviceDetectionState::idle" },
        { (S) 14, "UNKNOWN" },
        { (S) -1, "UNKNOWN" },
    };
    for (const auto& [state, text] : rows)
        EXPECT_EQ (DeviceDetectionStates::toString (state), text) << (int) state;
}

TEST (CommRecordsTest, SendEventResetKeepsResetAfterCompletionAndDrawsANewId)
{
    // A default event carries the null id, which is what hasId() tells apart from an id in use.
    SendEvent empty;
    EXPECT_FALSE (empty.hasId());
    EXPECT_EQ (empty.action, nullptr);

    SendEvent event;
    event.action = [] (SendQueueAction) {};
    // juce::Uuid() makes a random id, so the event starts as one that is in use.
    event.id = juce::Uuid();
    event.name = "queueTempo";
    event.signatureVersion = 2;
    event.resetAfterCompletion = true;
    const auto oldId = event.id;

    // The action, name and signature version are cleared, but the id is replaced by a fresh one
    // rather than by the null id. Anything still holding the old id therefore no longer matches
    // this event.
    event.reset();
    EXPECT_EQ (event.action, nullptr);
    EXPECT_TRUE (event.hasId());
    EXPECT_NE (event.id, oldId);
    EXPECT_TRUE (event.name.isEmpty());
    EXPECT_EQ (event.signatureVersion, 0);
    EXPECT_TRUE (event.resetAfterCompletion);
}

TEST (CommRecordsTest, PollEntryCopiesCarryThePendingState)
{
    std::atomic<bool> flag { false };
    PollEntry entry;
    entry.inFlight = &flag;
    entry.group = 7;
    entry.parameter = 7;
    entry.pendingSet = true;
    entry.pendingSince = 1234;
    entry.pendingValue = 120.5;

    // Atomic members have no copy constructor, so the entry has to copy their values itself;
    // filling the vector uses that copy. The flag is held by pointer, so each copy refers to the
    // same one.
    std::vector<PollEntry> list { entry, entry };
    EXPECT_EQ (list[1].inFlight, &flag);
    EXPECT_TRUE (list[1].pendingSet.load());
    EXPECT_EQ (list[1].pendingSince.load(), 1234u);
    EXPECT_EQ ((double) list[1].pendingValue, 120.5);
}

using CommErrorNamesTest = CommLinkFixture;

// Codes 1 to 26 have names, except 5. Codes without one are logged with their number, and 300
// shows that both bytes of the code are used, since its low byte alone would read as 44.
TEST_F (CommErrorNamesTest, EveryErrorCodeOfTheInstrumentIsNamedInTheLog)
{
    // The codes as the instrument puts them into an acknowledgement, and the
    // names the log must show for them.
    const std::pair<juce::uint16, const char*> rows[] = {
        { 1, "kErrorInvalidGroupId" },
        { 2, "kErrorInvalidParameterId" },
        { 3, "kErrorReadOnlyParameter" },
        { 4, "kErrorWriteOnlyParameter" },
        { 5, "<unknown> (5)" },
        { 6, "kErrorNotAClientCommand" },
        { 7, "kErrorNotADeviceCommand" },
        { 8, "kErrorInvalidCommand" },
        { 9, "kErrorLengthMismatch" },
        { 10, "kErrorCypressBootloadEnter" },
        { 11, "kErrorTooManyRequestedBytes" },
        { 12, "kErrorBulkTransferOverflow" },
        { 13, "kErrorBulkTransferBusy" },
        { 14, "kErrorFileCrcMismatch" },
        { 15, "kErrorFileFileNotFound" },
        { 16, "kErrorFileNoOpenFile" },
        { 17, "kErrorFileDirectoryExists" },
        { 18, "kErrorFileFileExists" },
        { 19, "kErrorFileFileIsOpen" },
        { 20, "kErrorFileUnableToDelete" },
        { 21, "kErrorFileUnableToRname" },
        { 22, "kErrorFileUnableToCreate" },
        { 23, "kErrorFileDirectoryNotFound" },
        { 24, "kErrorFileNoWriteAccess" },
        { 25, "kErrorFileCloseError" },
        { 26, "kErrorFileCommsBusy" },
        { 27, "<unknown> (27)" },
        { 300, "<unknown> (300)" },
        { 65535, "<unknown> (65535)" },
    };
    // Set up before the link starts, so that no line of the link is missed.
    LogLineRecorder log;
    start();
    // One parameter per code, always refused, so that a resent SET gets the
    // same answer.
    juce::uint16 parameter = 100;
    for (const auto& [code, name] : rows)
    {
        // The refusal is scripted before the command is queued, as the answer could otherwise come
        // too early. Both calls use the same parameter, which moves on only afterwards: 100 for
        // the first code, 101 for the second.
        instrument.scriptAckError (SimulatedInstrument::typeSet, 7, parameter, code, 1000);
        comm->queueSetCommand ("queueTempo", 7, parameter++, { 0, 99 }, nullptr, nullptr, Comm::IsManuallyQueued::yes);
    }
    // The token comes back behind the commands queued before it, so by then each SET has been
    // answered.
    ASSERT_TRUE (tokens->roundTrip (1));

    // At least one line rather than exactly one, since a resent SET is refused and logged again.
    for (const auto& [code, name] : rows)
        EXPECT_GE (log.count (juce::String ("[comms error: (queueTempo) received ack with error (") + name + ") ]"), 1)
            << code;
    // An acknowledgement without error never reaches the log; its name is there for completeness.
    EXPECT_EQ (Comm::getErrorCodeName (0), "kErrorNone");
}
