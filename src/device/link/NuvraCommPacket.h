#pragma once

#include "device/link/CommsSignatureVersion.h"

#include <cstdint>
#include <vector>

/** One outgoing frame: signature, sequence byte, big-endian length, payload
    and CRC-16 (high byte first) over everything before it. */
class NuvraCommPacket
{
public:
    static constexpr int overhead = 7;

    /** Largest payload whose frame length still fits the 16-bit size field. */
    static constexpr int maxPayloadSize = 65535 - overhead;

    NuvraCommPacket() = default;

    /** Sizes data to hold a frame for this payload length. */
    void allocate (uint16_t payloadLength);

    /** Writes the whole frame into data, which the owner sizes to
        payloadLength + 7 bytes beforehand (a smaller buffer is enlarged). */
    void prepare (uint8_t sequence, const uint8_t* payload, uint16_t payloadLength);

    std::vector<uint8_t> data;
    uint16_t size = 0;
    CommsSignatureVersion version = CommsSignatureVersion1;
};
