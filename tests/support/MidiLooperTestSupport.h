#pragma once

// Builders for looper event records and a configured library, shared by the
// looper tests.

#include "audio/engine/MidiLooper.h"
#include "audio/engine/MidiLooperWrapper.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace LooperTest
{
using Bytes = std::vector<uint8_t>;
using Msg = std::array<uint8_t, 3>;
using Msgs = std::vector<Msg>;

inline void append (Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back ((uint8_t) v);
}

inline void note (Bytes& b, int channel, int delta, int number, int velocity, int releaseVelocity, int duration)
{
    append (b, { channel << 4, delta & 0xFF, delta >> 8, number, velocity, releaseVelocity, duration & 0xFF,
                 duration >> 8 });
}

/** A pressure (type 4) or controller (types 6..8) record. */
inline void control (Bytes& b, int type, int channel, int delta, int value)
{
    append (b, { type | (channel << 4), delta & 0xFF, delta >> 8, value });
}

inline void bend (Bytes& b, int channel, int delta, int value)
{
    append (b, { ML_EVT_PITCH_BEND | (channel << 4), delta & 0xFF, delta >> 8, 0, value & 0xFF, value >> 8 });
}

/** The library as the wrapper configures it, for tests of its functions. */
class ConfiguredLooper
{
public:
    ConfiguredLooper() : wrapper (std::make_unique<MidiLooperWrapper>()) {}

    /** Puts bytes into a slot's memory and gives the slot and the song nBars. */
    static void load (uint8_t slot, const Bytes& bytes, uint16_t nBars = 1)
    {
        auto& lpr = loopers[slot];
        if (! bytes.empty())
            std::memcpy (lpr.memory, bytes.data(), bytes.size());
        lpr.writeIndex = (uint32_t) bytes.size();
        lpr.nBars = nBars;
        lState.globalLoopBars = nBars;
    }

    static Msgs play (uint8_t slot, uint32_t tick, int maxMessages = ML_MAX_PLAYBACK_MSGS)
    {
        uint8_t out[ML_MAX_PLAYBACK_MSGS * 3];
        const int n = ml_handle_playback (slot, tick, out, maxMessages, false);
        Msgs result;
        for (int i = 0; i < n; ++i)
            result.push_back ({ out[i * 3], out[i * 3 + 1], out[i * 3 + 2] });
        return result;
    }

    /** Messages of every position from..to, each tagged with its position. */
    static std::vector<std::pair<uint32_t, Msg>> playRange (uint8_t slot, uint32_t from, uint32_t to)
    {
        std::vector<std::pair<uint32_t, Msg>> result;
        for (uint32_t p = from; p <= to; ++p)
            for (const auto& m : play (slot, p))
                result.emplace_back (p, m);
        return result;
    }

    static void queueInput (uint8_t inputId, const Msgs& msgs)
    {
        auto& ring = usrInputBuf[inputId];
        for (const auto& m : msgs)
        {
            std::memcpy (ring.msgs[ring.writePos], m.data(), 3);
            ring.writePos = (uint8_t) ((ring.writePos + 1) % ML_INPUT_RING_SIZE);
            ring.full = ring.writePos == ring.readPos ? 1 : 0;
        }
    }

private:
    std::unique_ptr<MidiLooperWrapper> wrapper;
};
} // namespace LooperTest
