#include "device/link/NuvraCommPacket.h"

#include "foundation/Crc16Step.h"

#include <cstring>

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
    const bool v2 = version == CommsSignatureVersion2;
    out[0] = v2 ? 0x82 : 0x2D;
    out[1] = v2 ? 0x01 : 0x3E;
    out[2] = sequence;
    out[3] = (uint8_t) (payloadLength >> 8);
    out[4] = (uint8_t) (payloadLength & 0xFF);
    if (payloadLength > 0)
        std::memcpy (out + 5, payload, payloadLength);

    // Over the header and the payload, eight bytes a round: a bulk chunk's
    // frame is half a kilobyte.
    const auto crc = Crc16Step::compute (out, 5u + payloadLength);
    out[5 + payloadLength] = (uint8_t) (crc >> 8);
    out[6 + payloadLength] = (uint8_t) (crc & 0xFF);
}
