#pragma once

#include "audio/engine/EngineSampleSlot.h"

#include <cstdint>

struct SamplePlayer;

/** The engine's list of sample players waiting for their next chunk, served
    at the start of every block. A player is listed at most once; when the
    list is full a player keeps its request and asks again on its next block. */
struct SampleRequestQueue
{
    static constexpr int capacity = 34;

    SamplePlayer* players[capacity] = {};
    uint8_t count = 0;

    /** Lists the player unless it is listed; false when there was no room. */
    bool push (SamplePlayer* player) noexcept;
    /** Gives every listed player its next chunk from the parts' sets, then empties the list. */
    void serve (const EngineSampleSlot (&slots)[4]) noexcept;
    void clear() noexcept { count = 0; }
};
