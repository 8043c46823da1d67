#pragma once

// The bodies of the fuzz targets, shared with the test that replays the
// inputs kept under tests/data/fuzz. Framework-free on purpose: they build
// with nothing but the frame parser, the SysEx packer and the reply decoder.

#include "device/link/NuvraCommPacket.h"
#include "device/link/NuvraCommParser.h"
#include "device/link/SysExPacking.h"
#include "device/protocol/LumoReplyDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace FuzzTargets
{
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Arbitrary bytes to the frame parser in slices whose length the first
    byte gives; then the same bytes as one payload, written by the packet
    writer and read back whole. */
inline void frameParser (const uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    const size_t slice = (size_t) data[0] + 1;
    ++data;
    --size;

    NuvraCommParser parser;
    parser.frameCallback = [&] (const uint8_t* payload, uint16_t length, uint8_t)
    {
        check (length >= 1 && length <= NuvraCommParser::payloadCapacity);
        volatile uint8_t sink = payload[length - 1];
        (void) sink;
    };
    for (size_t i = 0; i < size; i += slice)
    {
        const size_t n = size - i < slice ? size - i : slice;
        parser.parse (data + i, (uint16_t) n);
    }

    const uint16_t length = (uint16_t) (size < 1024 ? size : 1024);
    if (length == 0)
        return;
    NuvraCommPacket packet;
    packet.version = (data[0] & 1) ? CommsSignatureVersion2 : CommsSignatureVersion1;
    packet.allocate (length);
    packet.prepare (data[0], data, length);

    std::vector<uint8_t> received;
    int frames = 0;
    parser.reset();
    parser.frameCallback = [&] (const uint8_t* payload, uint16_t n, uint8_t sequence)
    {
        ++frames;
        check (sequence == data[0]);
        received.assign (payload, payload + n);
    };
    parser.parse (packet.data.data(), packet.size);
    check (frames == 1 && received.size() == length && std::memcmp (received.data(), data, length) == 0);
}

/** Arbitrary bytes as a received SysEx message, as a bare packed body into
    a buffer of exactly the announced size, and packed back again. */
inline void sysExUnpack (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> message (data, data + size);
    if (! message.empty())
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

/** Arbitrary bytes as the body of a GET reply (group, parameter, value),
    decoded from a buffer of exactly their size; the result must describe
    only bytes the body holds. */
inline void replyDecoder (const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact (new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy (exact.get(), data, size);

    using Decoder = LumoReplyDecoder;
    const auto result = Decoder::decode (size == 0 ? nullptr : exact.get(), size);

    if (size < 3)
    {
        check (result.target == Decoder::Target::none && ! result.writable);
        return;
    }
    check (result.valueLength == size - 3);
    check (! (result.writable && result.tooShort));
    check (! result.tooShort || result.valueLength < result.neededLength);
    check (result.text.size() <= result.valueLength && result.bytes.size() <= result.valueLength);
    check (result.part >= -1 && result.part <= 3);
    if (result.writable && (result.target == Decoder::Target::songName || result.target == Decoder::Target::presetName))
        check (
            Decoder::isValidUtf8UpToZero (reinterpret_cast<const uint8_t*> (result.text.data()), result.text.size()) &&
            result.text.find ('\0') == std::string::npos);
    if (result.writable && result.target == Decoder::Target::activeMode)
        check (result.intValue >= 0 && result.intValue <= 3);
    if (result.target == Decoder::Target::none)
        check (! result.writable);
}
} // namespace FuzzTargets
