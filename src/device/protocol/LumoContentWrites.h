#pragma once

#include "device/link/BulkTransferHelper.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

class LumoLoopData;
class LumoUserParams;

/** Builds the blob transfers that push a part's content to the instrument:
    seekers and modifiers (one block per record), the loop's metadata and its
    event data in 500-byte chunks, the three curve records and the
    instrument-wide user-parameter block. Every block carries the CRC-16 of
    what it covers, high byte first, and (for per-part content) the
    instrument's part index; numbers inside records are little-endian.

    Content the instrument cannot take (text that is not Base64, a record
    shorter than its block) refuses the whole transfer with an "ERROR --- "
    line, so the instrument keeps the records it holds. */
struct LumoContentWrites
{
    static constexpr int seekerBytes = 28;
    static constexpr int modifierBytes = 177;
    static constexpr int eventCurveBytes = 14;
    static constexpr int gestureCurveBytes = 47;
    static constexpr int bezierBytes = 256;
    static constexpr int loopMetadataBytes = 20;
    static constexpr int userParamBytes = 84;
    static constexpr int loopEventHeaderBytes = 12;

    static constexpr juce::uint16 seekerSaveParameter = 9;
    static constexpr juce::uint16 modifierSaveParameter = 8;

    using UserParamBlock = std::array<juce::uint8, userParamBytes>;

    /** 3 - part for Drums..Lead, 0 for anything else. */
    static juce::uint8 getPartIndex (int part);

    /** The CRC-16/ARC of the bytes. */
    static juce::uint16 crc16 (const juce::uint8* bytes, size_t count);

    /** Seekers (TYPE_MR_SKR, 31-byte blocks, save 9) or modifiers
        (TYPE_MODIFIER, 180-byte blocks, save 8): one block per text, in list
        order, each the first recordBytes decoded bytes behind CRC and part
        index. Nothing for an empty list; nothing, with an error line naming
        caller, when a text does not decode or holds fewer bytes. */
    static std::optional<BulkTransferHelper> makeRecordListPush (juce::uint16 blobType, int recordBytes,
                                                                 juce::uint16 saveParameter, int part,
                                                                 const juce::StringArray& texts,
                                                                 const juce::String& caller);

    /** The 24-byte loop metadata block (TYPE_ML_META_XFER) of the loop record;
        absent properties read as 0. */
    static BulkTransferHelper makeLoopMetadataPush (int part, const LumoLoopData& loop);

    /** The loop's event data (TYPE_ML_DATA_XFER) in chunks of at most 500
        bytes, each with its length and offset. Nothing for empty data;
        nothing, with an error line, for text that is not Base64. */
    static std::optional<BulkTransferHelper> makeLoopEventPush (int part, const juce::String& eventData,
                                                                const juce::String& caller);

    /** One curve block (TYPE_GESTURE_CURVES, TYPE_EVENT_CURVES by bytes,
        TYPE_BEZIER by block): CRC of the record, part index, the record. */
    static BulkTransferHelper makeCurvePush (juce::uint16 blobType, int part, const juce::uint8* record,
                                             int recordBytes);

    /** Decodes a curve text into exactly recordBytes bytes (more are cut).
        False, with an error line naming caller, for text that is not Base64
        or holds fewer bytes. */
    static bool decodeRecord (const juce::String& text, int recordBytes, juce::MemoryBlock& record,
                              const juce::String& caller);

    /** The 84-byte user-parameter block of the record; absent properties are 0. */
    static UserParamBlock packUserParams (const LumoUserParams& params);

    /** The 86-byte user-parameter transfer (TYPE_USER_PARAMS): CRC and block. */
    static BulkTransferHelper makeUserConfigPush (const juce::uint8* block);
};
