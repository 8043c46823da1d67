#pragma once

#include "device/link/BulkTransferOperation.h"

#include <functional>

/** Builds the blocks of a bulk transfer: either splits a number of data bytes
    into blocks of at most 512 bytes, each starting with the caller's own
    header, or makes a number of blocks; a fill callable writes each block in
    turn. Passed to the link where an operation is expected. */
class BulkTransferHelper : public BulkTransferOperation
{
public:
    /** byByteCount: count is a number of data bytes; byBlockCount: a number of blocks. */
    enum InitType
    {
        byByteCount = 0,
        byBlockCount = 1
    };

    /** The largest block, the caller's header included. */
    static constexpr int maxBlockSize = 512;

    using FillCallable = std::function<void (BulkTransferHelper&)>;

    /** Builds the blocks at once; headerSize must be below 512. */
    BulkTransferHelper (juce::uint16 blobType, juce::uint16 headerSize, InitType initType, juce::uint32 count,
                        FillCallable fill);

    /** Appends an empty block and makes it the current one. */
    void nextBuffer();

    /** Appends length bytes to the current block; nothing for a length of 0 or less. */
    void addToBuffer (const void* bytes, int length);

    /** The block the fill callable appends to (the last one). */
    std::vector<juce::uint8>& currentBlock() { return blocks.back(); }

    juce::uint32 blockDataBytes = 0;
    juce::uint32 totalDataBytes = 0;
    juce::uint16 headerSize = 0;
};
