// Transport, erase, restart and DFU commands, completion markers and progress text.

#include "device/protocol/LumoComm.h"

void LumoComm::queueTransport (juce::uint8) {}
void LumoComm::queueEraseActiveLoop() {}
void LumoComm::queueEraseSong() {}
void LumoComm::queueRestartCommand() {}
void LumoComm::queueDfuModeCommand() {}
void LumoComm::queueLoadPresetCompleteCallback() {}
void LumoComm::queueLoadSongCompleteCallback() {}
void LumoComm::queuePullPresetCompleteCallback() {}
void LumoComm::queuePullSongCompleteCallback() {}
void LumoComm::queueProgressMessage (const juce::String&) {}
