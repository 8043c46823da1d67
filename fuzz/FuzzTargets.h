#pragma once

// The bodies of the fuzz targets, shared with the test that replays the
// inputs kept under tests/data/fuzz. Framework-free on purpose: they build
// with nothing but the frame parser and the SysEx packer.

#include "device/link/NuvraCommParser.h"
#include "device/link/SysExPacking.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace FuzzTargets
{
inline void check (bool condition)
{
    if (!condition)
        std::abort();
}

/** Arbitrary bytes through the frame parser, split into calls of varying
    size taken from the input itself. Every delivered frame is read whole. */
inline void frameParser (const uint8_t* data, size_t size)
{
    NuvraCommParser parser;
    volatile uint32_t sink = 0;
    parser.frameCallback = [&] (const uint8_t* payload, uint16_t length, uint8_t sequence)
    {
        check (length >= 1 && length <= NuvraCommParser::payloadCapacity);
        for (uint16_t i = 0; i < length; ++i)
            sink = sink + payload[i];
        sink = sink + sequence;
    };

    size_t position = 0;
    size_t step = size > 0 ? (size_t)(data[0] % 17) + 1 : 1;
    while (position < size)
    {
        const size_t count = size - position < step ? size - position : step;
        parser.parse (data + position, (uint16_t)count);
        position += count;
        step = (step * 7 + 3) % 31 + 1;
    }
}

/** Arbitrary bytes as a received SysEx message, as a bare packed body into
    a buffer of exactly the announced size, and packed back again. */
inline void sysExUnpack (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> message (data, data + size);
    if (!message.empty())
        message[0] = 0xF0;
    std::vector<uint8_t> frame;
    const bool taken = SysExPacking::readMessage (message.data(), message.size(), frame);
    if (taken)
        check (frame.size() <= SysExPacking::maxFrameLength + 1);

    if (size <= SysExPacking::maxBodyLength)
    {
        const size_t expected = SysExPacking::unpackedLength (size);
        std::unique_ptr<uint8_t[]> exact (new uint8_t[expected + 1]);
        check (SysExPacking::unpack (data, size, exact.get()) == expected);
    }

    // Frames never start with a byte whose low seven bits are zero (they start
    // with a signature byte), so the first packed byte never looks like the
    // version marker 0x00 that a reader drops.
    if (size <= SysExPacking::maxFrameLength && (size == 0 || (data[0] & 0x7F) != 0))
    {
        const auto packed = SysExPacking::makeMessage (data, size, CommsSignatureVersion1);
        std::vector<uint8_t> back;
        check (SysExPacking::readMessage (packed.data(), packed.size(), back));
        check (back.size() == size && (size == 0 || std::memcmp (back.data(), data, size) == 0));
    }
}
} // namespace FuzzTargets
