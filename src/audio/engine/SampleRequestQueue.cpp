/*
 * Players queue themselves through push(), and serve() turns each one's globalSampleId and
 * nextStartFrame into a chunk pointer, which stays null when no loaded data matches.
 */
#include "audio/engine/SampleRequestQueue.h"

#include "audio/engine/SamplePlayer.h"

bool SampleRequestQueue::push (SamplePlayer* player) noexcept
{
    for (int i = 0; i < count; ++i)
        if (players[i] == player)
            return true;
    if (count >= capacity)
        return false;
    players[count++] = player;
    return true;
}

void SampleRequestQueue::serve (const EngineSampleSlot (&slots)[4]) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        SamplePlayer& p = *players[i];
        p.nextChunk = nullptr;
        for (const auto& slot : slots)
        {
            if (slot.set == nullptr)
                continue;
            // The first set whose range holds the id decides, even without data: with
            // sampleIdOffset 100, id 103 is index 3.
            const int index = p.globalSampleId - slot.set->sampleIdOffset;
            if (index < 0 || index >= stSampleSet::numSlots)
                continue;
            if (slot.data != nullptr && slot.data[index] != nullptr)
                p.nextChunk = slot.data[index] + p.nextStartFrame;
            break;
        }
    }
    count = 0;
}
