#pragma once

#include <cstdint>
#include <functional>

/** Finds frames in a received byte stream, one byte at a time, and hands each
    complete frame whose CRC matches to the frame callback. A frame may arrive
    split over any number of calls. Frames announcing more payload than the
    buffer holds are dropped like zero-length ones. */
class NuvraCommParser
{
public:
    static constexpr uint16_t payloadCapacity = 1024;

    /** Payload bytes (the parser's own buffer: copy what you keep), length,
        sequence byte. */
    using FrameCallback = std::function<void (const uint8_t*, uint16_t, uint8_t)>;

    void parse (const uint8_t* bytes, uint16_t count);
    void reset();

    FrameCallback frameCallback;

private:
    void feed (uint8_t b);

    int state = 0;
    int version = 0;
    uint16_t payloadIndex = 0;
    uint8_t payload[payloadCapacity] {};
    uint8_t sequence = 0;
    uint16_t length = 0;
    uint16_t receivedCrc = 0;
    uint16_t runningCrc = 0;
};
