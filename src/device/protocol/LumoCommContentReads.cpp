// Content reads from the instrument as blob transfers: a part's modifiers,
// seekers, loop metadata and events, and its three curve records. The blocks
// are parsed on "commsEventThread"; what they give reaches the tree on the
// message thread, unheard by this layer's own record, so nothing is pushed back.

#include "content/records/BezierCurvesEntry.h"
#include "content/records/EventCurveAssignmentsEntry.h"
#include "content/records/GestureCurveAssignmentsEntry.h"
#include "device/protocol/LumoComm.h"
#include "device/protocol/LumoContentReads.h"
#include "foundation/DebugLog.h"

namespace
{
using R = LumoContentReads;
using Blocks = BulkTransferOperation::Blocks;

const juce::String logTag ("LumoComm");

// Used for the log and transfer names below, so a line about a part shows its name and not its
// number.
juce::String partName (int part)
{
    return LumoMode::getName (part);
}

/** Logs what a parse found wrong; the content is used all the same. */
void logProblems (const juce::String& transferName, const R::Problems& problems)
{
    // The three checks are independent, so one transfer can log up to three lines. A parse without
    // findings logs nothing.
    if (problems.crcMismatches > 0)
        DebugLog (logTag, "ERROR --- " + transferName + ": CRC mismatch in " + juce::String (problems.crcMismatches) +
                              " received block(s)");
    if (problems.shortBlocks > 0)
        DebugLog (logTag, "ERROR --- " + transferName + ": " + juce::String (problems.shortBlocks) +
                              " received block(s) shorter than their head ignored");
    if (problems.partialRecord)
        DebugLog (logTag, "ERROR --- " + transferName + ": a trailing part of a record ignored");
}

/** The loop record of a part in the tree: bound, never created. */
void writeLoopMetadata (LumoDeviceProperties& properties, int part, const R::LoopMetadata& m)
{
    LumoLoopData loop;
    // The part's node is looked up when the write runs, not when the read is queued, so the values
    // go to the node that is in the tree by then.
    loop.wrap (LumoDeviceProperties::findPartChild (properties.valueTree, LumoDeviceProperties::LoopDataId,
                                                    LumoDeviceProperties::ModePropertyId, part));
    // juce::var can be built from int and int64 but has no constructor for unsigned types, hence
    // the explicit casts. The index and the three times are stored as 64-bit integers, the bar
    // count as int.
    loop.setValue ((juce::int64) m.writeIndex, LumoLoopData::WriteIndexPropertyId, false);
    loop.setValue ((juce::int64) m.recordStartTime, LumoLoopData::RecordStartTimePropertyId, false);
    loop.setValue ((juce::int64) m.recordStopTime, LumoLoopData::RecordStopTimePropertyId, false);
    loop.setValue ((juce::int64) m.lastEventTime, LumoLoopData::LastEventTimePropertyId, false);
    loop.setValue ((int) m.nBars, LumoLoopData::NBarsPropertyId, false);
}
} // namespace

// Shared body of the modifier and seeker reads. The flag picks the blob type, the record size, the
// record count, the setter and the defaults; the rest is the same. Success and failure both end in
// the same write lambda, so the part's list is replaced either way, by what was parsed or by the
// defaults.
void LumoComm::queueRequestRecordList (ModeId part, bool modifiers)
{
    const auto type = modifiers ? TYPE_MODIFIER : TYPE_MR_SKR;
    // Bytes per record. The same number goes to the read, to the completeness test and to the
    // parse, so all three must split the received bytes alike; change it in this one place.
    const int recordBytes = modifiers ? 177 : 28;
    const auto name = (modifiers ? juce::String ("queueRequestModifier (") : juce::String ("queueRequestSeeker (")) +
                      partName (part) + ")";

    // Captures by value, because it is copied into callbacks that run long after this method has
    // returned.
    const auto write = [modifiers, part] (LumoDeviceProperties& p, const juce::StringArray& texts)
    {
        if (modifiers)
            p.setModifiers (part, texts);
        else
            p.setSeekers (part, texts);
    };

    // The expected record count goes in with the record size, as modifiers and seekers differ in
    // both.
    BulkTransferOperation read =
        R::makeRecordListRead (type, part, recordBytes, modifiers ? R::modifierCount : R::seekerCount);
    // Asked under the bulk lock, with the blocks received so far.
    read.isFinished = [this, recordBytes]
    {
        return bulk.withReceivedBlocks ([recordBytes] (const Blocks& received)
                                        { return R::isRecordListComplete (received, recordBytes); });
    };
    // The callback uses this and its own copies of the locals, so the LumoComm object has to exist
    // for as long as the transfer can still complete.
    read.onComplete = [this, name, recordBytes, write] (Blocks blocks)
    {
        R::Problems problems;
        // Parsing is done here and the finished texts alone are posted, so the tree write does not
        // have to touch the raw blocks.
        const auto texts = R::parseRecordList (blocks, recordBytes, problems);
        logProblems (name, problems);
        postWrite ([texts, write] (LumoDeviceProperties& p) { write (p, texts); });
    };

    queueContentTransfer (
        read,
        [this, name, part, modifiers, write]
        {
            reportCriticalCommsError (R::failureText (name));
            // A failed read does not leave the part's previous list in place: the defaults for
            // this part are written instead, through the same setter as a good read.
            const auto defaults = modifiers ? R::getDefaultModifiers (part) : R::getDefaultSeekers (part);
            postWrite ([defaults, write] (LumoDeviceProperties& p) { write (p, defaults); });
        },
        name);
}

// Passing true selects 177-byte records and setModifiers in the shared read.
void LumoComm::queueRequestModifierData (ModeId part)
{
    queueRequestRecordList (part, true);
}

// Passing false selects 28-byte records and setSeekers in the shared read.
void LumoComm::queueRequestSeekerData (ModeId part)
{
    queueRequestRecordList (part, false);
}

// Reads one metadata record for the part's loop. Completion and failure both write through
// writeLoopMetadata, which sets five properties on the part's loop node.
void LumoComm::queueRequestLooperMetadata (ModeId part)
{
    const auto name = "queueRequestLooperMetadata (" + partName (part) + ")";
    BulkTransferOperation read = R::makeLoopMetadataRead (part);
    read.onComplete = [this, name, part] (Blocks blocks)
    {
        R::Problems problems;
        const auto metadata = R::parseLoopMetadata (blocks, problems);
        logProblems (name, problems);
        // The parse may give no metadata. Then nothing is posted and the node keeps its values,
        // unlike a failed transfer, which overwrites them. The record is copied into the lambda
        // because the local one is gone when the write runs.
        if (metadata)
            postWrite ([part, m = *metadata] (LumoDeviceProperties& p) { writeLoopMetadata (p, part, m); });
    };
    queueContentTransfer (
        read,
        [this, name, part]
        {
            reportCriticalCommsError (R::failureText (name));
            // The empty braces make a default LoopMetadata, so a failed read replaces the five
            // values instead of keeping those of an earlier loop.
            postWrite ([part] (LumoDeviceProperties& p) { writeLoopMetadata (p, part, {}); });
        },
        name);
}

// Reads the loop's events as one text and stores it with setEventData. It is queued apart from the
// metadata read, so either one can fail without undoing the other.
void LumoComm::queueRequestLooperEventData (ModeId part)
{
    const auto name = "queueRequestLooperEventData (" + partName (part) + ")";
    const auto write = [part] (LumoDeviceProperties& p, const juce::String& events)
    {
        LumoLoopData loop;
        loop.wrap (LumoDeviceProperties::findPartChild (p.valueTree, LumoDeviceProperties::LoopDataId,
                                                        LumoDeviceProperties::ModePropertyId, part));
        loop.setEventData (events);
    };

    BulkTransferOperation read = R::makeLoopEventRead (part);
    read.onComplete = [this, name, write] (Blocks blocks)
    {
        R::Problems problems;
        // Loop event blocks use the long head and their own CRC start. The curve reads call the
        // same parser with other offsets, so the pair passed here has to match the blob type.
        const auto events = R::parsePayloadText (blocks, R::longHeadBytes, R::loopEventCrcStart, problems);
        logProblems (name, problems);
        postWrite ([events, write] (LumoDeviceProperties& p) { write (p, events); });
    };
    queueContentTransfer (
        read,
        [this, name, write]
        {
            reportCriticalCommsError (R::failureText (name));
            // The empty braces become an empty juce::String, so a failed read clears the part's
            // event data.
            postWrite ([write] (LumoDeviceProperties& p) { write (p, {}); });
        },
        name);
}

// Shared read for the three curve records. The blob type selects the transfer, and the two
// callbacks decide which property is written. Both are called without a test for empty, and
// calling an empty std::function throws, so callers must pass both.
void LumoComm::queueRequestCurves (ModeId part, e_blob_rx_type_t type,
                                   std::function<void (const juce::String&)> onSuccess, std::function<void()> onFailure)
{
    const auto name = "queueRequest(" + BlobTypes::toString (type) + ") Curves (" + partName (part) + ")";
    BulkTransferOperation read = R::makeCurveRead (type, part);
    read.onComplete = [this, name, onSuccess] (Blocks blocks)
    {
        R::Problems problems;
        const auto text = R::parsePayloadText (blocks, R::curveHeadBytes, R::curveCrcStart, problems);
        logProblems (name, problems);
        // The callback runs inside the posted write, so its setter is called where the other tree
        // writes are. The properties argument is left unnamed because the callbacks reach
        // deviceProperties through their own captured this.
        postWrite ([text, onSuccess] (LumoDeviceProperties&) { onSuccess (text); });
    };
    queueContentTransfer (
        read,
        [this, name, onFailure]
        {
            reportCriticalCommsError (R::failureText (name));
            postWrite ([onFailure] (LumoDeviceProperties&) { onFailure(); });
        },
        name);
}

// Stores the payload text as it was parsed, or the default curves if the transfer fails.
void LumoComm::queueRequestBezierCurves (ModeId part)
{
    queueRequestCurves (
        part, TYPE_BEZIER, [this, part] (const juce::String& text) { deviceProperties.setBezierCurves (part, text); },
        [this, part] { deviceProperties.setBezierCurves (part, BezierCurvesEntry::getDefaultBeziderCurvesString()); });
}

void LumoComm::queueRequestEventCurveAssignments (ModeId part)
{
    queueRequestCurves (
        part, TYPE_EVENT_CURVES,
        [this, part] (const juce::String& text) { deviceProperties.setEventCurveAssignments (part, text); },
        [this, part] {
            // After a failed read the part gets the default assignments, so it does not keep those
            // of the content it held before.
            deviceProperties.setEventCurveAssignments (part, EventCurveAssignmentsEntry::getDefaultAssignmentsString());
        });
}

void LumoComm::queueRequestGestureCurveAssignments (ModeId part)
{
    queueRequestCurves (
        part, TYPE_GESTURE_CURVES,
        [this, part] (const juce::String& text) { deviceProperties.setGestureCurveAssignments (part, text); },
        [this, part] {
            // Same fallback as for the event curves, with the defaults of the gesture record.
            deviceProperties.setGestureCurveAssignments (part,
                                                         GestureCurveAssignmentsEntry::getDefaultAssignmentsString());
        });
}
