#include "device/link/Comm.h"
#include "device/link/DeviceDetectionState.h"
#include "device/link/PollEntry.h"
#include "device/link/SendEvent.h"

#include <gtest/gtest.h>

TEST (CommRecordsTest, DetectionStatesAreNamedForErrorTexts)
{
    const char* names[] = { "invalid",
                            "getList",
                            "tryCurrentPort",
                            "waitingForOpenToComplete",
                            "tryNextPort",
                            "startDfuCheck",
                            "checkDfuMode",
                            "deviceInDfuMode",
                            "startingCommsSwitch",
                            "waitingForCommsSwitchClose",
                            "openingNewComms",
                            "waitingForSystemInfo",
                            "connected",
                            "idle" };
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (DeviceDetectionStates::toString ((DeviceDetectionState)i),
                   juce::String ("DeviceDetectionState::") + names[i]);

    EXPECT_EQ (DeviceDetectionStates::toString ((DeviceDetectionState)14), "UNKNOWN");
    EXPECT_EQ (DeviceDetectionStates::toString ((DeviceDetectionState)-1), "UNKNOWN");
}

TEST (CommRecordsTest, SendEventResetKeepsResetAfterCompletionAndDrawsANewId)
{
    SendEvent empty;
    EXPECT_FALSE (empty.hasId());
    EXPECT_EQ (empty.action, nullptr);

    SendEvent event;
    event.action = [] (SendQueueAction) {};
    event.id = juce::Uuid();
    event.name = "queueTempo";
    event.signatureVersion = 2;
    event.resetAfterCompletion = true;
    const auto oldId = event.id;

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
    std::atomic<bool> flag{ false };
    PollEntry entry;
    entry.inFlight = &flag;
    entry.group = 7;
    entry.parameter = 7;
    entry.pendingSet = true;
    entry.pendingSince = 1234;
    entry.pendingValue = 120.5;

    std::vector<PollEntry> list{ entry, entry };
    EXPECT_EQ (list[1].inFlight, &flag);
    EXPECT_TRUE (list[1].pendingSet.load());
    EXPECT_EQ (list[1].pendingSince.load(), 1234u);
    EXPECT_EQ ((double)list[1].pendingValue, 120.5);
}

TEST (CommRecordsTest, ErrorCodesAreNamedAndUnknownCodesShowTheirNumber)
{
    const char* names[] = { "kErrorNone",
                            "kErrorInvalidGroupId",
                            "kErrorInvalidParameterId",
                            "kErrorReadOnlyParameter",
                            "kErrorWriteOnlyParameter",
                            "<unknown> (5)",
                            "kErrorNotAClientCommand",
                            "kErrorNotADeviceCommand",
                            "kErrorInvalidCommand",
                            "kErrorLengthMismatch",
                            "kErrorCypressBootloadEnter",
                            "kErrorTooManyRequestedBytes",
                            "kErrorBulkTransferOverflow",
                            "kErrorBulkTransferBusy",
                            "kErrorFileCrcMismatch",
                            "kErrorFileFileNotFound",
                            "kErrorFileNoOpenFile",
                            "kErrorFileDirectoryExists",
                            "kErrorFileFileExists",
                            "kErrorFileFileIsOpen",
                            "kErrorFileUnableToDelete",
                            "kErrorFileUnableToRname",
                            "kErrorFileUnableToCreate",
                            "kErrorFileDirectoryNotFound",
                            "kErrorFileNoWriteAccess",
                            "kErrorFileCloseError",
                            "kErrorFileCommsBusy" };
    for (int code = 0; code <= 26; ++code)
        EXPECT_EQ (Comm::getErrorCodeName (code), names[code]) << code;

    EXPECT_EQ (Comm::getErrorCodeName (27), "<unknown> (27)");
    EXPECT_EQ (Comm::getErrorCodeName (300), "<unknown> (300)");
    EXPECT_EQ (Comm::getErrorCodeName (65535), "<unknown> (65535)");
}
