// The synth reload exchange and the seeker and modifier version counters.

#include "device/protocol/LumoComm.h"

void LumoComm::queueReloadSynthPart() {}
void LumoComm::queueRequestReloadSynthPartState() {}
void LumoComm::queueIncrementSeekerVersion() {}
void LumoComm::queueIncrementModifierVersion() {}
void LumoComm::queueSetSeekerVersion (juce::uint8) {}
void LumoComm::queueSetModifierVersion (juce::uint8) {}
