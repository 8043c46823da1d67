#pragma once

#include "audio/engine/SampleRequestQueue.h"
#include "audio/engine/stSampleSet.h"

#include <cstdint>

/** Plays one slot of a sample set at a variable speed with linear
    interpolation, an optional loop and a gain / saturation / rectifier
    shaper. Frames are read in chunks (views into the slot data) requested a
    block ahead through the engine's request queue. */
struct SamplePlayer
{
    int32_t globalSampleId = 0;
    int32_t nextStartFrame = 0;
    const int16_t* nextChunk = nullptr;
    uint16_t nextLength = 0;
    SampleRequestQueue* queue = nullptr;
    const int16_t* currentChunk = nullptr;
    const stSampleInfo* info = nullptr;
    int32_t position = 0; // Q15 frames from the start of the current chunk
    int32_t currentStartFrame = 0;
    int32_t loopEnd = 0;
    float rate = 8192.0f;
    uint16_t previousSpeed = 0;
    uint16_t speed = 0;
    int16_t lastFrame = 0;
    int16_t shaperState = 0;
    uint16_t currentLength = 0;
    uint8_t requestPending = 0;
    uint8_t looping = 0;
    uint8_t loopEndClamped = 0;
    uint8_t waitCountdown = 0;
    uint8_t waitingForRoom = 0; // a request that found the queue full

    void reset() noexcept;
    /** Chooses the slot for the note and velocity and asks for its first chunk. */
    void startSample (const stSampleSet* set, uint8_t note, uint8_t velocity, float frequency,
                      int8_t noteOffset) noexcept;
    /** One block; rows are the gain, saturation and rectifier ramps. */
    void process (float speedFactor, const int16_t (*rows)[32], int16_t* out) noexcept;
    /** Back to frame 0 of the slot (a flam), asking again for the first chunk when it is not at hand. */
    void restart() noexcept;

    /** Live while it waits for or plays data. */
    bool isLive() const noexcept { return waitCountdown > 0; }
    /** Frames of the chunk that begins at frame f. */
    uint16_t chunkLengthAt (int32_t f) const noexcept;

private:
    void request (int32_t startFrame) noexcept;
    void shape (const int16_t (*rows)[32], int16_t* out) noexcept;
};
