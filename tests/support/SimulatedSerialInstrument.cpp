/*
 * Wires a pseudo-terminal both ways, writing the instrument's output to it and feeding what it
 * reads to receive(), unless it failed to open.
 */
#include "support/SimulatedSerialInstrument.h"

SimulatedSerialInstrument::SimulatedSerialInstrument()
{
    ready = pty.open();
    if (!ready)
        return;

    setOutput ([this] (const std::vector<uint8_t>& bytes) { pty.write (bytes.data(), bytes.size()); });
    pty.start ([this] (const uint8_t* bytes, size_t count) { receive (bytes, count); });
}

SimulatedSerialInstrument::~SimulatedSerialInstrument()
{
    pty.closeMaster();
    setOutput (nullptr);
}
