#pragma once

#include "support/SimulatedInstrument.h"

#include <vector>

/** Answers to the application's polls and connection-time requests, so that
    an application connected to the simulated instrument sees a quiet
    instrument in its first part and reports no errors. */
inline void answerPollsAndConnectionRequests (SimulatedInstrument& instrument)
{
    const struct
    {
        uint8_t group;
        uint16_t parameter;
        std::vector<uint8_t> value;
    } values[] = {
        { 1, 3, { 3 } },           { 7, 1, { 0 } },      { 7, 7, { 0x2E, 0xE0 } }, { 3, 20, std::vector<uint8_t> (16, 0) },
        { 2, 0x5000, { 200 } },    { 2, 0x5008, { 200 } }, { 2, 0x5010, { 200 } }, { 2, 0x5018, { 200 } },
        { 3, 15, { 80 } },         { 7, 8, { 0 } },      { 3, 21, { 'S', 'o', 'n', 'g', 0 } },
        { 3, 32, { 0 } },          { 3, 18, { 60 } },    { 3, 19, { 0 } },
    };
    for (const auto& v : values)
        instrument.setGetValue (v.group, v.parameter, v.value);
}
