// Part tunings: tuning texts to SETs, and their reads.

#include "device/protocol/LumoComm.h"

void LumoComm::queueModeTuning (ModeId, const juce::String&) {}
void LumoComm::queueRequestTuning (ModeId) {}
