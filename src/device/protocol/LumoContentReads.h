#pragma once

#include "device/link/BulkTransferHelper.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The instrument's side of a part's content, read back by blob transfers:
    the request blocks of the seven reads (modifiers, seekers, loop metadata,
    loop events and the three curve records) and the parsing of the blocks the
    instrument answers with into the texts the state tree holds.

    Parsing never reads past a received block: a block shorter than its head
    gives nothing, only whole records become texts, and the CRC-16 each block
    carries in its first two bytes is checked and its mismatches counted for
    the caller to log. */
struct LumoContentReads
{
    static constexpr int longHeadBytes = 12; // modifiers, seekers, loop events
    static constexpr int curveHeadBytes = 3; // the three curve reads
    static constexpr int modifierCount = 20; // records the instrument holds per part
    static constexpr int seekerCount = 24;
    static constexpr int loopEventBytes = 4096;
    static constexpr int loopMetadataBlockBytes = 24;

    /** CRC coverage of received blocks: from this offset to the block's end. */
    static constexpr int recordCrcStart = 2;
    static constexpr int loopEventCrcStart = 4;
    static constexpr int curveCrcStart = 3;

    /** What a parse found wrong in the blocks, for the caller to log. */
    struct Problems
    {
        int shortBlocks = 0;
        int crcMismatches = 0;
        bool partialRecord = false;
    };

    /** The modifier (TYPE_MODIFIER, 3540 bytes in 8 requests) or seeker
        (TYPE_MR_SKR, 672 bytes in 2 requests) read: 12-byte requests holding
        the part index, the chunk offset and the chunk length. */
    static BulkTransferHelper makeRecordListRead (juce::uint16 blobType, int part, int recordBytes, int recordCount);

    /** The loop metadata read: one request [0, 0, part index]. */
    static BulkTransferHelper makeLoopMetadataRead (int part);

    /** The loop event read (4096 bytes in 9 requests): CRC of length and
        offset, part index, 0, the chunk length, the chunk offset. */
    static BulkTransferHelper makeLoopEventRead (int part);

    /** A curve read of the blob type: one request [0, 0, part index]. */
    static BulkTransferHelper makeCurveRead (juce::uint16 blobType, int part);

    /** The completion test of a record list read: the record count the
        instrument gives in byte 3 of its first block, times the record size,
        has arrived. False while no count can be read. */
    static bool isRecordListComplete (const BulkTransferOperation::Blocks& blocks, int recordBytes);

    /** The bytes after each block's head, in order; blocks shorter than the
        head add nothing. */
    static juce::MemoryBlock collectPayload (const BulkTransferOperation::Blocks& blocks, int headBytes, int crcStart,
                                             Problems& problems);

    /** Every whole record of the payload as Base64 text, in order. */
    static juce::StringArray parseRecordList (const BulkTransferOperation::Blocks& blocks, int recordBytes,
                                              Problems& problems);

    /** The whole payload as one Base64 text (loop events, curves). */
    static juce::String parsePayloadText (const BulkTransferOperation::Blocks& blocks, int headBytes, int crcStart,
                                          Problems& problems);

    /** The loop metadata fields of the first block. */
    struct LoopMetadata
    {
        juce::uint32 writeIndex = 0;
        juce::uint32 recordStartTime = 0;
        juce::uint32 recordStopTime = 0;
        juce::uint32 lastEventTime = 0;
        juce::uint16 nBars = 0;
    };

    /** Nothing when there is no first block or it is too short to hold the
        fields (22 bytes). */
    static std::optional<LoopMetadata> parseLoopMetadata (const BulkTransferOperation::Blocks& blocks,
                                                          Problems& problems);

    /** What a part holds after a failed modifier read: one record for Chords,
        none for the other parts. */
    static juce::StringArray getDefaultModifiers (int part);

    /** What a part holds after a failed seeker read (Drums 4, Bass 9,
        Chords 8, Lead 9 records; none for any other part). */
    static juce::StringArray getDefaultSeekers (int part);

    /** "Failed <transfer name> - setting to defaults". */
    static juce::String failureText (const juce::String& transferName);
};
