#pragma once

#include "platform/RegularFileInputStream.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** A running checksum over bytes. The step is virtual so that each width can
    bring its own; a fresh object starts at zero. */
template <typename T>
class Crc
{
public:
    virtual ~Crc() = default;

    virtual T update (uint8_t byte) = 0;

    T update (const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            update (data[i]);
        return value;
    }

    /** Feeds a whole file; a missing file, a folder, a pipe or a device
        feeds nothing. */
    T updateBuffer (const juce::File& file)
    {
        juce::MemoryBlock block;
        if (RegularFileInputStream::readWhole (file, block))
            update (static_cast<const uint8_t*> (block.getData()), block.getSize());
        return value;
    }

    T getValue() const { return value; }

protected:
    T value {};
};
