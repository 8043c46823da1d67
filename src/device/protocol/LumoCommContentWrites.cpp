// Content pushes to the instrument as blob transfers: seekers, modifiers, the
// loop (metadata and events, each behind a transport command), the three curve
// records and the user-parameter block.

#include "device/protocol/LumoComm.h"
#include "device/protocol/LumoContentWrites.h"

namespace
{
using W = LumoContentWrites;

/** The loops' transport operation that precedes each loop blob. */
constexpr juce::uint8 loopTransferTransport = 6;

// Copies the texts in order, because the queue methods take a vector while the state record's
// callbacks deliver a StringArray.
std::vector<juce::String> toVector (const juce::StringArray& texts)
{
    return std::vector<juce::String> (texts.begin(), texts.end());
}
} // namespace

// Common way into the bulk queue for the pushes here and for the content reads. Placing at the
// back keeps transfers in the order they were asked for, which a sequence of several pieces
// depends on. The pushes pass nullptr as onFailure, while the reads use it to write defaults.
void LumoComm::queueContentTransfer (const BulkTransferOperation& transfer, std::function<void()> onFailure,
                                     const juce::String& name)
{
    initBulkTransfer (transfer, QueuePlacement::back, nullptr, std::move (onFailure), name);
}

// Turns the seeker texts into one record-list push. The blob type, record size and save parameter
// belong together and must all be the seeker ones. If makeRecordListPush gives no transfer,
// nothing is queued.
void LumoComm::queueSeekerData (ModeId part, std::vector<juce::String> seekers)
{
    if (auto push = W::makeRecordListPush (TYPE_MR_SKR, W::seekerBytes, W::seekerSaveParameter, part,
                                           juce::StringArray (seekers.data(), (int) seekers.size()), "queueSeekerData"))
        queueContentTransfer (*push, nullptr, "queueSeekerData");
}

// Same path as the seekers, with the modifier type, size and save parameter. Here too, no transfer
// is queued when the list cannot be made into a push.
void LumoComm::queueModifierData (ModeId part, std::vector<juce::String> modifiers)
{
    if (auto push =
            W::makeRecordListPush (TYPE_MODIFIER, W::modifierBytes, W::modifierSaveParameter, part,
                                   juce::StringArray (modifiers.data(), (int) modifiers.size()), "queueModifierData"))
        queueContentTransfer (*push, nullptr, "queueModifierData");
}

// Queues the transport command and then the metadata blob. The order of the two calls matters,
// since the command has to precede the blob.
void LumoComm::queueLoopMetaData (ModeId part)
{
    queueTransport (loopTransferTransport);
    LumoLoopData loop;
    loop.wrap (LumoDeviceProperties::findPartChild (deviceProperties.valueTree, LumoDeviceProperties::LoopDataId,
                                                    LumoDeviceProperties::ModePropertyId, part));
    // Unlike the record lists and the events, the metadata push is not tested before it is queued,
    // so each call adds a transfer.
    queueContentTransfer (W::makeLoopMetadataPush (part, loop), nullptr, "queueLoopMetaData");
}

void LumoComm::queueLoopData (ModeId part)
{
    // The command is queued before the event text is looked at, so it goes out even when
    // makeLoopEventPush gives no transfer.
    queueTransport (loopTransferTransport);
    LumoLoopData loop;
    loop.wrap (LumoDeviceProperties::findPartChild (deviceProperties.valueTree, LumoDeviceProperties::LoopDataId,
                                                    LumoDeviceProperties::ModePropertyId, part));
    // A missing property reads as a void var, whose text is empty, so a loop without event data
    // reaches makeLoopEventPush as an empty string.
    const auto events = loop.valueTree[LumoLoopData::EventDataPropertyId].toString();
    if (auto push = W::makeLoopEventPush (part, events, "queueLoopData"))
        queueContentTransfer (*push, nullptr, "queueLoopData");
}

// The pointer carries no length, so the caller must provide W::gestureCurveBytes readable bytes.
// The handler below gets them by decoding with that same size.
void LumoComm::queueGestureCurveAssignments (ModeId part, const juce::uint8* record)
{
    queueContentTransfer (W::makeCurvePush (TYPE_GESTURE_CURVES, part, record, W::gestureCurveBytes), nullptr,
                          "queueGestureCurveAssignments");
}

// The record must hold W::eventCurveBytes bytes; the size is not checked here.
void LumoComm::queueEventCurveAssignments (ModeId part, const juce::uint8* record)
{
    queueContentTransfer (W::makeCurvePush (TYPE_EVENT_CURVES, part, record, W::eventCurveBytes), nullptr,
                          "queueEventCurveAssignments");
}

// The record must hold W::bezierBytes bytes; the size is not checked here.
void LumoComm::queueBezierCurves (ModeId part, const juce::uint8* record)
{
    queueContentTransfer (W::makeCurvePush (TYPE_BEZIER, part, record, W::bezierBytes), nullptr, "queueBezierCurves");
}

// Takes a bare pointer to a block whose size is implied, so pass what packUserParams returns.
void LumoComm::queueUserConfig (const juce::uint8* block)
{
    queueContentTransfer (W::makeUserConfigPush (block), nullptr, "queueUserConfig");
}

//==============================================================================
// The state record's callbacks.

void LumoComm::handleBezierCurves (ModeId part, const juce::String& base64)
{
    // Owns the decoded bytes until the handler returns. The queue method gets a pointer into it,
    // so whatever a queued transfer needs later has to be copied during that call.
    juce::MemoryBlock record;
    if (W::decodeRecord (base64, W::bezierBytes, record, "queueBezierCurves"))
        queueBezierCurves (part, static_cast<const juce::uint8*> (record.getData()));
}

void LumoComm::handleEventCurveAssignments (ModeId part, const juce::String& base64)
{
    juce::MemoryBlock record;
    // When decoding fails nothing is queued, so no partly decoded record is pushed.
    if (W::decodeRecord (base64, W::eventCurveBytes, record, "queueEventCurveAssignments"))
        queueEventCurveAssignments (part, static_cast<const juce::uint8*> (record.getData()));
}

void LumoComm::handleGestureCurveAssignments (ModeId part, const juce::String& base64)
{
    juce::MemoryBlock record;
    // The size used for decoding is the one the push is built with; the two must stay equal.
    if (W::decodeRecord (base64, W::gestureCurveBytes, record, "queueGestureCurveAssignments"))
        queueGestureCurveAssignments (part, static_cast<const juce::uint8*> (record.getData()));
}

void LumoComm::handleSendUserConfig()
{
    // The wrapper is bound to the root node, so the block is packed from the values in the tree at
    // the time of this call.
    LumoUserParams params;
    params.wrap (deviceProperties.valueTree);
    const auto block = W::packUserParams (params);
    queueUserConfig (block.data());
}

// Queues up to four items in this order: transport command, metadata, transport command, events.
// Each blob thus has its own command in front of it.
void LumoComm::handleSendLoops (ModeId part)
{
    queueLoopMetaData (part);
    queueLoopData (part);
}

void LumoComm::handleSendModifiers (ModeId part, const juce::StringArray& modifiers)
{
    queueModifierData (part, toVector (modifiers));
}

void LumoComm::handleSendSeekers (ModeId part, const juce::StringArray& seekers)
{
    queueSeekerData (part, toVector (seekers));
}
