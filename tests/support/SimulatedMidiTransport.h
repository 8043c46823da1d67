#pragma once

#include "device/link/NuvraComm.h"
#include "support/SimulatedInstrument.h"

#include <atomic>

/** A MIDI link to a simulated instrument, in process: opening and closing
    report their outcome at once, every written message reaches the
    instrument as one whole frame and its answers come back through the
    frame parser. For tests of the link's switch between transports. */
class SimulatedMidiTransport : public NuvraComm
{
public:
    explicit SimulatedMidiTransport (SimulatedInstrument& instrument);
    ~SimulatedMidiTransport() override;

    void open() override;
    bool isOpen() override { return getCurrentStatus() == NuvraCommStatus::openingSuccess; }
    void close() override;
    bool isOutputAvailable() override { return isOpen(); }
    void setResponseReceived (uint8_t) override {}
    void write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                CommsSignatureVersion version) override;

    std::atomic<int> opens { 0 }, closes { 0 };

private:
    SimulatedInstrument& instrument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedMidiTransport)
};
