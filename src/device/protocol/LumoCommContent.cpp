// Content pushes and pulls started from the state record: curves, user
// parameters, loops, modifiers, seekers, preset and song pulls.

#include "device/protocol/LumoComm.h"

void LumoComm::handleBezierCurves (ModeId, const juce::String&) {}
void LumoComm::handleEventCurveAssignments (ModeId, const juce::String&) {}
void LumoComm::handleGestureCurveAssignments (ModeId, const juce::String&) {}
void LumoComm::handleSendUserConfig() {}
void LumoComm::handleSendLoops (ModeId) {}
void LumoComm::handleSendModifiers (ModeId, const juce::StringArray&) {}
void LumoComm::handleSendSeekers (ModeId, const juce::StringArray&) {}
void LumoComm::handleRequestPresetData (ModeId) {}
void LumoComm::handleRequestSongData() {}
