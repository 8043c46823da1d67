#pragma once

#include "support/SimulatedInstrument.h"

#include <vector>

/** Answers to the application's polls and connection-time requests, so that
    an application connected to the simulated instrument sees a quiet
    instrument in its first part and reports no errors: every GET of the
    connection list is answered as the instrument answers it. The part
    settings that the application sends back when they change (quantization,
    delay and reverb sends, volumes) are its own defaults, so a new user's
    first connection sends nothing back. */
inline void answerPollsAndConnectionRequests (SimulatedInstrument& instrument)
{
    const std::vector<uint8_t> bassAndChordsTuning { 48, 50, 52, 53, 55, 57, 59, 60 };
    const struct
    {
        uint8_t group;
        uint16_t parameter;
        std::vector<uint8_t> value;
    } values[] = {
        // Polls.
        { 1, 3, { 3 } },
        { 7, 1, { 0 } },
        { 7, 7, { 0x2E, 0xE0 } },
        { 3, 20, std::vector<uint8_t> (16, 0) },
        { 2, 0x5000, { 200 } },
        { 2, 0x5008, { 200 } },
        { 2, 0x5010, { 200 } },
        { 2, 0x5018, { 200 } },
        { 3, 15, { 80 } },
        { 7, 8, { 0 } },
        // The settings of the connection list: song name, metronome, MIDI
        // mode, USB mode, pitch-bend range, speaker, auto power-down,
        // vibration, root note and scale.
        { 3, 21, { 'S', 'o', 'n', 'g', 0 } },
        { 3, 32, { 0 } },
        { 3, 13, { 2 } },
        { 1, 21, { 1 } },
        { 3, 14, { 12 } },
        { 3, 12, { 1 } },
        { 1, 20, { 0 } },
        { 3, 29, { 1 } },
        { 3, 18, { 60 } },
        { 3, 19, { 0 } },
        // Per part (Drums, Bass, Chords, Lead): quantization, delay send
        // (none for Drums), reverb send, tuning and preset name.
        { 7, 6, { 0 } },
        { 7, 5, { 0 } },
        { 7, 4, { 0 } },
        { 7, 3, { 0 } },
        { 2, 0x5013, { 50 } },
        { 2, 0x500B, { 50 } },
        { 2, 0x5003, { 100 } },
        { 2, 0x5019, { 255 } },
        { 2, 0x5012, { 100 } },
        { 2, 0x500A, { 100 } },
        { 2, 0x5002, { 129 } },
        { 3, 11, { 36, 38, 42, 49, 43, 45, 70, 51 } },
        { 3, 10, bassAndChordsTuning },
        { 3, 9, bassAndChordsTuning },
        { 3, 8, { 60, 62, 64, 67, 69, 72, 74, 76 } },
        { 3, 28, { 'K', 'i', 't', ' ', '1', 0 } },
        { 3, 27, { 'B', 'a', 's', 's', ' ', '1', 0 } },
        { 3, 26, { 'C', 'h', 'o', 'r', 'd', 's', ' ', '1', 0 } },
        { 3, 25, { 'L', 'e', 'a', 'd', ' ', '1', 0 } },
    };
    for (const auto& v : values)
        instrument.setGetValue (v.group, v.parameter, v.value);
}
