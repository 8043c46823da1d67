#pragma once

#include "foundation/Crc.h"
#include "foundation/Crc16Step.h"

/** CRC-16/ARC: protects packet frames and bulk blocks and fingerprints files
    in the location index. Check value of "123456789" is 0xBB3D. */
class Crc16 : public Crc<uint16_t>
{
public:
    using Crc<uint16_t>::update;

    uint16_t update (uint8_t byte) override
    {
        value = Crc16Step::step (value, byte);
        return value;
    }
};
