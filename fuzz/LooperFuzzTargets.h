#pragma once

// The body of the looper wrapper's fuzz target, shared with the test that
// replays the inputs kept under tests/data/fuzz. Unlike FuzzTargets.h it needs
// the framework's trees and MIDI sequences, as the wrapper does.

#include "audio/engine/MidiLooperWrapper.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMode.h"

#include <cstdint>
#include <cstdlib>

namespace LooperFuzzTargets
{
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Arbitrary event bytes and loop fields through a whole conversion. The
    first four bytes choose the fields: byte 0 the bar count (bits 0-1), the
    passes (bit 2), the part (bits 3-4), a second, empty part (bit 5) and a
    write index past 64 KiB (bit 6); bytes 1-2 the write index; byte 3 the
    record start time. The rest are the event bytes, Base64-encoded into the
    tree as a song carries them. */
inline void looperWrapper (const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    const int nBars = data[0] & 3;
    const int loops = (data[0] & 4) ? 2 : 1;
    const int part = (data[0] >> 3) & 3;
    const bool secondPart = (data[0] & 0x20) != 0;
    const auto writeIndex = (juce::int64) (data[1] | (data[2] << 8) | ((data[0] & 0x40) ? 0x7FFF0000 : 0));

    juce::ValueTree song ("SongEntry");
    juce::Array<juce::ValueTree> loopData;
    auto addPart = [&] (int index, const uint8_t* bytes, size_t length, juce::int64 used)
    {
        juce::ValueTree mode ("Mode");
        mode.setProperty ("name", LumoMode::getName (LumoMode::fromPartIndex (index)), nullptr);
        juce::ValueTree loop (LumoLoopData::LoopDataId);
        loop.setProperty (LumoLoopData::WriteIndexPropertyId, used, nullptr);
        loop.setProperty (LumoLoopData::RecordStartTimePropertyId, (int) data[3], nullptr);
        loop.setProperty (LumoLoopData::NBarsPropertyId, nBars, nullptr);
        loop.setProperty (LumoLoopData::EventDataPropertyId, juce::Base64::toBase64 (bytes, length), nullptr);
        mode.appendChild (loop, nullptr);
        song.appendChild (mode, nullptr);
        loopData.add (loop);
    };
    addPart (part, data + 4, size - 4, writeIndex);
    if (secondPart)
        addPart ((part + 1) & 3, nullptr, 0, 0);

    MidiLooperWrapper wrapper;
    const auto sequences = wrapper.process (loopData, loops);
    check (sequences.size() == loopData.size());

    const double end = (double) loops * nBars * 1920.0;
    for (const auto& sequence : sequences)
    {
        double previous = 0.0;
        for (const auto* event : sequence)
        {
            const double time = event->message.getTimeStamp();
            check (time >= previous && time <= end);
            previous = time;
        }
    }
}
} // namespace LooperFuzzTargets
