/*
 * Runs a byte-wise state machine over signature, sequence, length, payload and CRC, keeping its
 * place between calls so that a frame can continue in the next one. The CRC grows with each
 * accepted byte, and a broken header or a finished frame leads back to state 0.
 */
#include "device/link/NuvraCommParser.h"

#include "foundation/Crc16Step.h"

void NuvraCommParser::reset()
{
    state = 0;
    version = 0;
    payloadIndex = 0;
    receivedCrc = 0;
    sequence = 0;
    runningCrc = 0;
}

void NuvraCommParser::parse (const uint8_t* bytes, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        feed (bytes[i]);
}

void NuvraCommParser::feed (uint8_t b)
{
    switch (state)
    {
        case 0:
            if (b == 0x2D || b == 0x82)
            {
                version = b == 0x2D ? 1 : 2;
                runningCrc = Crc16Step::step (runningCrc, b);
                state = 1;
            }
            break;

        case 1:
            if ((version == 2 && b == 0x01) || (version == 1 && b == 0x3E))
            {
                runningCrc = Crc16Step::step (runningCrc, b);
                state = 2;
            }
            else
            {
                reset();
            }
            break;

        case 2:
            sequence = b;
            runningCrc = Crc16Step::step (runningCrc, b);
            state = 3;
            break;

        case 3:
            length = (uint16_t) (b << 8);
            runningCrc = Crc16Step::step (runningCrc, b);
            state = 4;
            break;

        case 4:
            // High byte first: 0x02 then 0x0A gives 512 + 10 = 522.
            length = (uint16_t) (length + b);
            // This bound protects the write in state 5. Zero must go too: payloadIndex is already
            // 1 at the first comparison there and would run past the buffer.
            if (length == 0 || length > payloadCapacity)
            {
                reset();
            }
            else
            {
                runningCrc = Crc16Step::step (runningCrc, b);
                state = 5;
            }
            break;

        case 5:
            payload[payloadIndex++] = b;
            runningCrc = Crc16Step::step (runningCrc, b);
            if (payloadIndex == length)
                state = 6;
            break;

        case 6:
            // The two CRC bytes stay out of runningCrc, which covers header and payload only.
            receivedCrc = (uint16_t) (b << 8);
            state = 7;
            break;

        case 7:
        default:
            receivedCrc = (uint16_t) (receivedCrc + b);
            // A mismatch drops the frame without notice.
            if (receivedCrc == runningCrc && frameCallback)
                frameCallback (payload, length, sequence);
            reset();
            break;
    }
}
