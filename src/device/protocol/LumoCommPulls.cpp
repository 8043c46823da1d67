// The patch read and the preset and song pulls: fixed sequences of GETs and
// bulk reads queued at the back of the send queue; each piece writes what it
// reads into the tree when it arrives.

#include "device/protocol/LumoComm.h"

namespace
{
/** The looper's transport operation that readies it for a content transfer. */
constexpr juce::uint8 contentTransferTransport = 6;
} // namespace

void LumoComm::queueRequestPatchData()
{
    auto read = patchReadSets.makeReadOperation (
        [this] (BulkTransferOperation::Blocks blocks)
        {
            // Decoded on the message thread, where the records' nodes live.
            postWrite ([this, blocks] (LumoDeviceProperties&) { patchReadSets.decode (blocks); });
        });
    queueContentTransfer (
        read, [] {}, "queueRequestPatchData");
}

std::atomic<bool>* LumoComm::modeVolumeInFlight (ModeId part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return &drumsVolumeInFlight;
        case LumoMode::Bass:
            return &bassVolumeInFlight;
        case LumoMode::Chords:
            return &chordsVolumeInFlight;
        case LumoMode::Lead:
            return &leadVolumeInFlight;
        default:
            return nullptr;
    }
}

void LumoComm::queueRequestPresetPieces (ModeId part)
{
    {
        // Announced even when the text is unchanged, so a second pull of the
        // same part shows its progress again.
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (deviceProperties);
        deviceProperties.setValue ("Downloading " + LumoMode::getName (part),
                                   LumoDeviceProperties::QueueProgressMessagePropertyId, true);
    }

    queuePollCommand ("queueRequestModeVolume", LumoCommandSet::kGroupAudioEngine, LumoCommandSet::volumeField (part),
                      modeVolumeInFlight (part));
    if (part != LumoMode::Drums)
        queueRequestModeDelay (part);
    queueRequestModeReverb (part);
    queueRequestQuantize (part);
    queueRequestPresetName (part);
    queueRequestModifierData (part);
    queueRequestSeekerData (part);
    queueRequestLooperMetadata (part);
    queueRequestLooperEventData (part);
    queueRequestBezierCurves (part);
    queueRequestEventCurveAssignments (part);
    queueRequestGestureCurveAssignments (part);
    queueRequestTuning (part);
}

void LumoComm::handleRequestPresetData (ModeId part)
{
    queueTransport (contentTransferTransport);
    queueRequestPresetPieces (part);
}

void LumoComm::handleRequestSongData()
{
    queueTransport (contentTransferTransport);
    queueRequestSongName();
    queueRequestTempo();
    queueRequestRootNote();
    queueRequestScaleIndex();
    queueRequestPatchData();
    queueRequestPresetCrcs();
    queuePollCommand ("queueRequestLooperCrcs", LumoCommandSet::kGroupState, LumoCommandSet::kStateLooperCrcs,
                      &looperCrcsInFlight);
    for (auto part : { LumoMode::Lead, LumoMode::Bass, LumoMode::Chords, LumoMode::Drums })
        queueRequestPresetPieces (part);
}
