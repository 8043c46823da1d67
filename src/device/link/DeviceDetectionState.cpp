/*
 * Turns a detection state into readable text by using its number as an index into a table of
 * names.
 */
#include "device/link/DeviceDetectionState.h"

juce::String DeviceDetectionStates::toString (DeviceDetectionState state)
{
    // The order must follow the enumeration, whose values run from 0 to 13 without gaps; a state
    // added there needs its name at the same position here.
    static const char* const names[] = { "invalid",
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

    const auto value = (int) state;
    // A cast integer can hold a value outside the table, so both ends are checked before indexing:
    // 12 gives "DeviceDetectionState::connected", 14 gives "UNKNOWN".
    if (value < 0 || value >= (int) std::size (names))
        return "UNKNOWN";
    return juce::String ("DeviceDetectionState::") + names[value];
}
