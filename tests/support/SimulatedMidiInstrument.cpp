/*
 * Couples a simulated instrument to two loopback MIDI ports by turning frames into SysEx messages
 * and back. The constructor hooks up both directions and then plugs the ports in. A SysEx message
 * to the output port is recorded, decoded and handed to receive(), while frames the instrument
 * puts out are encoded and sent from the input port. sysexLock guards the record of messages.
 */
#include "support/SimulatedMidiInstrument.h"

SimulatedMidiInstrument::SimulatedMidiInstrument (LoopbackMidiBackend& b, const juce::String& portName,
                                                  const juce::String& identifierStem)
    : backend (b), name (portName), stem (identifierStem)
{
    setOutput (
        [this] (const std::vector<uint8_t>& frame)
        {
            const auto sysex = encodeSysEx (frame);
            backend.sendFromDevice (getInputIdentifier(), juce::MidiMessage (sysex.data(), (int) sysex.size()));
        });

    auto previous = backend.onMessageToDevice;
    backend.onMessageToDevice = [this, previous] (const juce::String& identifier, const juce::MidiMessage& message)
    {
        // The earlier handler runs first and for every message, so several instruments can share
        // one backend, each picking out its own port.
        if (previous)
            previous (identifier, message);
        if (identifier != getOutputIdentifier() || ! message.isSysEx())
            return;
        {
            // The lock is released before receive(), so an answer that leads to getSysExReceived()
            // does not deadlock.
            std::lock_guard<std::mutex> l (sysexLock);
            sysexReceived.push_back (message);
        }
        const auto frame = decodeSysEx (message.getRawData(), (size_t) message.getRawDataSize());
        // One message carries one whole frame, so reception starts afresh.
        resetReceiver();
        receive (frame.data(), frame.size());
    };
    plug();
}

SimulatedMidiInstrument::~SimulatedMidiInstrument()
{
    backend.onMessageToDevice = nullptr;
    setOutput (nullptr);
}

void SimulatedMidiInstrument::plug()
{
    backend.plugDevice (name, stem);
}

void SimulatedMidiInstrument::unplug()
{
    backend.unplug (getInputIdentifier());
    backend.unplug (getOutputIdentifier());
}

void SimulatedMidiInstrument::sendMidi (const juce::MidiMessage& message)
{
    backend.sendFromDevice (getInputIdentifier(), message);
}

std::vector<juce::MidiMessage> SimulatedMidiInstrument::getSysExReceived() const
{
    std::lock_guard<std::mutex> l (sysexLock);
    return sysexReceived;
}

std::vector<uint8_t> SimulatedMidiInstrument::encodeSysEx (const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> out { 0xF0 };
    if (! frame.empty() && frame[0] == 0x82)
        out.push_back (0x00);

    // Bits leave least significant first, seven to a byte; each group of
    // seven frame bytes starts afresh, and a short last group ends with the
    // byte holding its last bits.
    for (size_t start = 0; start < frame.size(); start += 7)
    {
        const size_t n = std::min<size_t> (7, frame.size() - start);
        uint64_t bits = 0;
        for (size_t k = 0; k < n; ++k)
            bits |= (uint64_t) frame[start + k] << (8 * k);
        // n bytes are 8n bits and need n + 1 seven-bit bytes: {0x82, 0x01} gives bits 0x182, hence
        // 0x02, 0x03, 0x00, and the message F0 00 02 03 00 F7.
        const size_t count = n == 7 ? 8 : n + 1;
        for (size_t k = 0; k < count; ++k)
            out.push_back ((uint8_t) ((bits >> (7 * k)) & 0x7F));
    }
    out.push_back (0xF7);
    return out;
}

std::vector<uint8_t> SimulatedMidiInstrument::decodeSysEx (const uint8_t* message, size_t size)
{
    std::vector<uint8_t> frame;
    if (size < 2)
        return frame;
    size_t begin = 1, end = size - 1;
    if (begin < end && message[begin] == 0x00)
        ++begin;
    for (size_t start = begin; start < end; start += 8)
    {
        const size_t m = std::min<size_t> (8, end - start);
        uint64_t bits = 0;
        for (size_t k = 0; k < m; ++k)
            bits |= (uint64_t) (message[start + k] & 0x7F) << (7 * k);
        // m seven-bit bytes carry m - 1 whole bytes: 0x02, 0x03, 0x00 make 0x182 and yield 0x82,
        // 0x01. A lone one yields nothing.
        const size_t count = m == 8 ? 7 : m - 1;
        for (size_t k = 0; k < count; ++k)
            frame.push_back ((uint8_t) (bits >> (8 * k)));
    }
    return frame;
}
