/*
 * Turns frames into SysEx messages and back. makeMessage sizes its buffer with packedLength and
 * lets pack fill the space between the start and end bytes; readMessage drops those bytes and
 * sizes the frame with unpackedLength before calling unpack. Both directions work group by group,
 * padding a short last group with zeros, and keep no state between calls.
 */
#include "device/link/SysExPacking.h"

namespace SysExPacking
{
size_t packedLength (size_t length)
{
    // A partial group of r bytes needs r + 1 packed bytes: 10 bytes give 8 + 4 = 12.
    const size_t rest = length % 7;
    return 8 * (length / 7) + (rest != 0 ? rest + 1 : 0);
}

size_t unpackedLength (size_t length)
{
    // The inverse: 12 packed bytes give 7 + 3 = 10.
    const size_t rest = length % 8;
    return 7 * (length / 8) + (rest != 0 ? rest - 1 : 0);
}

namespace
{
void packGroup (const uint8_t* b, uint8_t* p)
{
    p[0] = (uint8_t)(b[0] & 0x7F);
    // The bit masked off one byte leads the next: b[0] = 0xFF leaves 0x7F in p[0] and sets bit 0
    // of p[1].
    p[1] = (uint8_t)(((b[1] << 1) | (b[0] >> 7)) & 0x7F);
    p[2] = (uint8_t)(((b[2] << 2) | (b[1] >> 6)) & 0x7F);
    p[3] = (uint8_t)(((b[3] << 3) | (b[2] >> 5)) & 0x7F);
    p[4] = (uint8_t)(((b[4] << 4) | (b[3] >> 4)) & 0x7F);
    p[5] = (uint8_t)(((b[5] << 5) | (b[4] >> 3)) & 0x7F);
    p[6] = (uint8_t)(((b[6] << 6) | (b[5] >> 2)) & 0x7F);
    p[7] = (uint8_t)((b[6] >> 1) & 0x7F);
}

void unpackGroup (const uint8_t* p, uint8_t* b)
{
    b[0] = (uint8_t)((p[0] & 0x7F) | (p[1] << 7));
    b[1] = (uint8_t)(((p[1] >> 1) & 0x3F) | (p[2] << 6));
    b[2] = (uint8_t)(((p[2] >> 2) & 0x1F) | (p[3] << 5));
    b[3] = (uint8_t)(((p[3] >> 3) & 0x0F) | (p[4] << 4));
    b[4] = (uint8_t)(((p[4] >> 4) & 0x07) | (p[5] << 3));
    b[5] = (uint8_t)(((p[5] >> 5) & 0x03) | (p[6] << 2));
    b[6] = (uint8_t)(((p[6] >> 6) & 0x01) | (p[7] << 1));
}
} // namespace

size_t pack (const uint8_t* frame, size_t length, uint8_t* out)
{
    if (length > maxFrameLength)
        return 0;

    size_t written = 0;
    for (size_t i = 0; i < length; i += 7)
    {
        const size_t n = length - i < 7 ? length - i : 7;
        uint8_t group[7]{};
        for (size_t k = 0; k < n; ++k)
            group[k] = frame[i + k];
        uint8_t packed[8];
        packGroup (group, packed);
        // Packed bytes past these hold only padding: n = 3 keeps 4, whose 28 bits cover the 24 of
        // data.
        const size_t keep = n == 7 ? 8 : n + 1;
        for (size_t k = 0; k < keep; ++k)
            out[written++] = packed[k];
    }
    return written;
}

size_t unpack (const uint8_t* body, size_t length, uint8_t* out)
{
    if (length > maxBodyLength)
        return 0;

    size_t written = 0;
    for (size_t i = 0; i < length; i += 8)
    {
        const size_t m = length - i < 8 ? length - i : 8;
        uint8_t packed[8]{};
        for (size_t k = 0; k < m; ++k)
            packed[k] = body[i + k];
        uint8_t group[7];
        unpackGroup (packed, group);
        // A lone packed byte carries just seven bits, so m = 1 keeps nothing.
        const size_t keep = m == 8 ? 7 : m - 1;
        for (size_t k = 0; k < keep; ++k)
            out[written++] = group[k];
    }
    return written;
}

std::vector<uint8_t> makeMessage (const uint8_t* frame, size_t length, CommsSignatureVersion version)
{
    // Rejected before allocating, because pack would write nothing and leave the body zeroed.
    if (length > maxFrameLength)
        return {};

    const size_t lead = version == CommsSignatureVersion2 ? 2 : 1;
    std::vector<uint8_t> message (lead + packedLength (length) + 1);
    message[0] = 0xF0;
    if (lead == 2)
        message[1] = 0x00;
    pack (frame, length, message.data() + lead);
    message.back() = 0xF7;
    return message;
}

bool readMessage (const uint8_t* message, size_t size, std::vector<uint8_t>& frame)
{
    frame.clear();
    if (message == nullptr || size < 2 || message[0] != 0xF0)
        return false;

    const uint8_t* body = message + 1;
    size_t length = size - 2;
    if (length > 0 && body[0] == 0x00)
    {
        ++body;
        --length;
    }
    if (length > maxBodyLength)
        return false;

    // Sized first because unpack writes through a raw pointer and cannot check the room.
    frame.resize (unpackedLength (length));
    frame.resize (unpack (body, length, frame.data()));
    return true;
}
} // namespace SysExPacking
