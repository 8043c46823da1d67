// GET requests: the connection list and the request properties.

#include "device/protocol/LumoComm.h"

void LumoComm::addAllConnectionEvents()
{
    connectionEventCallbacks.push_back ([this] { queueRequestSerialNumber(); });
    connectionEventCallbacks.push_back ([this] { queueRequestSongName(); });
    connectionEventCallbacks.push_back ([this] { queueRequestMetronomeMode(); });
    connectionEventCallbacks.push_back ([] {});
    connectionEventCallbacks.push_back ([] {});
    connectionEventCallbacks.push_back ([] {});
    connectionEventCallbacks.push_back ([] {});
    connectionEventCallbacks.push_back ([this] { queueRequestAutoPowerDown(); });
    connectionEventCallbacks.push_back ([] {});
    connectionEventCallbacks.push_back ([this] { queueRequestRootNote(); });
    connectionEventCallbacks.push_back ([this] { queueRequestScaleIndex(); });
    connectionEventCallbacks.push_back ([] {});
}

void LumoComm::queueRequestSerialNumber() {}
void LumoComm::queueRequestSongName() {}
void LumoComm::queueRequestMetronomeMode() {}
void LumoComm::queueRequestAutoPowerDown() {}
void LumoComm::queueRequestRootNote() {}
void LumoComm::queueRequestScaleIndex() {}
void LumoComm::queueRequestQuantize (ModeId) {}
void LumoComm::queueRequestModeDelay (ModeId) {}
void LumoComm::queueRequestModeReverb (ModeId) {}
void LumoComm::queueRequestPresetName (ModeId) {}
void LumoComm::queueRequestPresetCrcs() {}
void LumoComm::queueRequestTempo() {}
void LumoComm::queueRequestAmpVolume() {}
void LumoComm::queueRequestBatteryChargePercent() {}
void LumoComm::queueRequestLooperCrcs() {}
void LumoComm::queueRequestTransportState() {}
void LumoComm::restartDeviceDetection() {}
