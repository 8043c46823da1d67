// Feeds arbitrary bytes to the frame parser in arbitrary slices, and checks
// that a frame written by the packet writer always comes back whole.
#include "device/link/NuvraCommPacket.h"
#include "device/link/NuvraCommParser.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // First byte: slice length for the stream pass.
    const size_t slice = (size_t) data[0] + 1;
    ++data;
    --size;

    NuvraCommParser parser;
    size_t delivered = 0;
    parser.frameCallback = [&] (const uint8_t* payload, uint16_t length, uint8_t)
    {
        if (length == 0 || length > NuvraCommParser::payloadCapacity)
            std::abort();
        volatile uint8_t sink = payload[length - 1];
        (void) sink;
        ++delivered;
    };
    for (size_t i = 0; i < size; i += slice)
    {
        const size_t n = size - i < slice ? size - i : slice;
        parser.parse (data + i, (uint16_t) n);
    }

    // The same bytes as one payload: written, then read back after a reset.
    const uint16_t length = (uint16_t) (size < 1024 ? size : 1024);
    if (length == 0)
        return 0;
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
        if (sequence != data[0])
            std::abort();
        received.assign (payload, payload + n);
    };
    parser.parse (packet.data.data(), packet.size);
    if (frames != 1 || received.size() != length || std::memcmp (received.data(), data, length) != 0)
        std::abort();
    return 0;
}
