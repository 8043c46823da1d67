#include "device/link/NuvraCommPacket.h"

#include "foundation/Crc16Step.h"

void NuvraCommPacket::allocate (uint16_t payloadLength)
{
    size = (uint16_t) (payloadLength + overhead);
    data.assign ((size_t) payloadLength + overhead, 0);
}

void NuvraCommPacket::prepare (uint8_t sequence, const uint8_t* payload, uint16_t payloadLength)
{
    // Owners size the buffer first; one that did not still gets a whole frame
    // rather than a write past the end of the buffer.
    if (data.size() < (size_t) payloadLength + overhead)
        allocate (payloadLength);

    auto* out = data.data();
    uint16_t crc = 0;
    auto put = [&] (size_t index, uint8_t b)
    {
        out[index] = b;
        crc = Crc16Step::step (crc, b);
    };

    const bool v2 = version == CommsSignatureVersion2;
    put (0, v2 ? 0x82 : 0x2D);
    put (1, v2 ? 0x01 : 0x3E);
    put (2, sequence);
    put (3, (uint8_t) (payloadLength >> 8));
    put (4, (uint8_t) (payloadLength & 0xFF));
    for (uint16_t i = 0; i < payloadLength; ++i)
        put (5u + i, payload[i]);

    out[5 + payloadLength] = (uint8_t) (crc >> 8);
    out[6 + payloadLength] = (uint8_t) (crc & 0xFF);
}
