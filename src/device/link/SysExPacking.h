#pragma once

#include "device/link/CommsSignatureVersion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** Carries instrument frames in MIDI System Exclusive messages: 0xF0, 0x00
    for signature version 2 only, the frame packed seven bytes into eight
    (least significant bits first, every byte below 0x80), 0xF7.

    Free of any framework, so the fuzz targets can build it on its own. Both
    directions check their limits instead of trusting the input. */
namespace SysExPacking
{
/** Largest frame that packs: 255 full groups of seven and a last group of six. */
constexpr size_t maxFrameLength = 255 * 7 + 6;

/** Largest packed body that unpacks: 255 full groups of eight and a last group of seven. */
constexpr size_t maxBodyLength = 255 * 8 + 7;

/** Packed length of a frame of length bytes. */
size_t packedLength (size_t length);

/** Unpacked length of a body of length packed bytes. */
size_t unpackedLength (size_t length);

/** Packs length frame bytes into out (which must hold packedLength (length)
    bytes). Returns the bytes written, 0 when length is over maxFrameLength. */
size_t pack (const uint8_t* frame, size_t length, uint8_t* out);

/** Unpacks length packed bytes into out (which must hold unpackedLength
    (length) bytes); bits above the seventh of each packed byte are ignored.
    Returns the bytes written, 0 when length is over maxBodyLength. */
size_t unpack (const uint8_t* body, size_t length, uint8_t* out);

/** The whole SysEx message for one frame; empty when the frame is too long. */
std::vector<uint8_t> makeMessage (const uint8_t* frame, size_t length, CommsSignatureVersion version);

/** The frame bytes inside a received SysEx message (0xF0 ... 0xF7, with or
    without the 0x00 after 0xF0). False, with frame emptied, when the message
    is not a SysEx or its body is over maxBodyLength. */
bool readMessage (const uint8_t* message, size_t size, std::vector<uint8_t>& frame);
} // namespace SysExPacking
