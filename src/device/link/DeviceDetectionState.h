#pragma once

#include <juce_core/juce_core.h>

/** The states of the link's detection state machine, from listing candidate
    ports to a connected instrument. */
enum class DeviceDetectionState : int
{
    invalid = 0,
    getList = 1,
    tryCurrentPort = 2,
    waitingForOpenToComplete = 3,
    tryNextPort = 4,
    startDfuCheck = 5,
    checkDfuMode = 6,
    deviceInDfuMode = 7,
    startingCommsSwitch = 8,
    waitingForCommsSwitchClose = 9,
    openingNewComms = 10,
    waitingForSystemInfo = 11,
    connected = 12,
    idle = 13
};

namespace DeviceDetectionStates
{
/** "DeviceDetectionState::" + the state's name, or "UNKNOWN" for a value
    outside the enumeration. */
juce::String toString (DeviceDetectionState state);
} // namespace DeviceDetectionStates
