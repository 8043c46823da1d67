/*
 * Runs the caller's fill once per block inside the constructor, so the blocks are complete when it
 * returns.
 */
#include "device/link/BulkTransferHelper.h"

BulkTransferHelper::BulkTransferHelper (juce::uint16 type, juce::uint16 header, InitType initType, juce::uint32 count,
                                        FillCallable fill)
    : headerSize (header)
{
    blobType = type;
    jassert (headerSize < maxBlockSize);

    const auto callFill = [this, &fill]
    {
        if (fill)
            fill (*this);
    };

    if (initType == byBlockCount)
    {
        for (juce::uint32 i = 0; i < count; ++i)
        {
            nextBuffer();
            callFill();
        }
        return;
    }

    // Zero bytes still give one block, filled with blockDataBytes at 0.
    if (count == 0)
    {
        nextBuffer();
        callFill();
        return;
    }

    // A header of 512 bytes or more would leave no room for data.
    const auto capacity = (juce::uint32) juce::jmax (1, maxBlockSize - (int) headerSize);
    while (totalDataBytes < count)
    {
        // With a 12-byte header, 1200 bytes split into 500, 500 and 200.
        blockDataBytes = juce::jmin (count - totalDataBytes, capacity);
        nextBuffer();
        callFill();
        // Added after the fill, which can thus read totalDataBytes as the offset of its block's
        // data.
        totalDataBytes += blockDataBytes;
    }
}

void BulkTransferHelper::nextBuffer()
{
    blocks.emplace_back();
}

void BulkTransferHelper::addToBuffer (const void* bytes, int length)
{
    // With no block yet, back() would be undefined.
    if (length <= 0 || bytes == nullptr || blocks.empty())
        return;
    const auto* b = static_cast<const juce::uint8*> (bytes);
    blocks.back().insert (blocks.back().end(), b, b + length);
}
