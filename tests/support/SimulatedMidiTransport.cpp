/*
 * Joins the link to a simulated instrument by direct calls: write() frames the payload and feeds
 * it to the instrument, whose output goes to the parser. Writes while the link is not open are
 * dropped.
 */
#include "support/SimulatedMidiTransport.h"

SimulatedMidiTransport::SimulatedMidiTransport (SimulatedInstrument& target)
    : NuvraComm (MidiCommType), instrument (target)
{
    instrument.setOutput ([this] (const std::vector<uint8_t>& bytes)
                          { parser.parse (bytes.data(), (uint16_t) bytes.size()); });
}

SimulatedMidiTransport::~SimulatedMidiTransport()
{
    instrument.setOutput (nullptr);
}

void SimulatedMidiTransport::open()
{
    // Counted before the status goes out, so whoever reacts to it finds this call included.
    ++opens;
    setProcessingStatus (NuvraCommStatus::openingSuccess, 0);
}

void SimulatedMidiTransport::close()
{
    ++closes;
    setProcessingStatus (NuvraCommStatus::closingSuccess, 0);
}

void SimulatedMidiTransport::write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool,
                                    CommsSignatureVersion version)
{
    if (! isOpen())
        return;
    const auto frame = SimulatedInstrument::makeFrame (sequence, version, { payload, payload + length });
    instrument.resetReceiver();
    instrument.receive (frame.data(), frame.size());
}
