/*
 * Passes stereo samples from one pushing thread to one reading thread through a ring guarded by a
 * single mutex. The totals written and readUpTo only grow: their difference is the unread amount,
 * and each modulo capacity is a place in the ring. The reader calls waitForLength before read,
 * which frees the room push waits for.
 */
#include "export/RenderedSoundQueue.h"

#include <algorithm>
#include <cstring>

// The ring is sized from the member capacity, so that must stay declared before it. The minimum of
// four keeps capacity / 4 above zero.
RenderedSoundQueue::RenderedSoundQueue (int samples) : capacity (std::max (4, samples)), ring (2, capacity)
{
    ring.clear();
}

bool RenderedSoundQueue::push (const juce::AudioBuffer<float>& block)
{
    const int count = block.getNumSamples();
    jassert (count <= capacity && block.getNumChannels() >= 2);
    std::unique_lock<std::mutex> guard (lock);
    auto room = [this] { return capacity - (int) (written - readUpTo); };
    if (! closed && room() < count)
    {
        // With a capacity of 65536 and blocks of 256, a full ring resumes at 16384 free samples,
        // enough for 64 blocks.
        roomWanted = std::max (count, capacity / 4);
        roomMade.wait (guard, [&] { return closed || room() >= roomWanted; });
        roomWanted = -1;
    }
    if (closed)
        return false;

    const int start = (int) (written % capacity);
    // A block may cross the ring's end: with capacity 8, start 6 and count 4, two samples go to
    // places 6 and 7, two to 0 and 1.
    const int first = std::min (count, capacity - start);
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* source = block.getReadPointer (channel);
        float* target = ring.getWritePointer (channel);
        std::memcpy (target + start, source, sizeof (float) * (size_t) first);
        std::memcpy (target, source + first, sizeof (float) * (size_t) (count - first));
    }
    written += count;
    if (lengthWanted >= 0 && written >= lengthWanted)
        samplesArrived.notify_one();
    return true;
}

void RenderedSoundQueue::end()
{
    const std::lock_guard<std::mutex> guard (lock);
    ended = true;
    // Wakes the reader whatever length it wants, since that length may now never come.
    samplesArrived.notify_one();
}

void RenderedSoundQueue::close()
{
    const std::lock_guard<std::mutex> guard (lock);
    closed = true;
    roomMade.notify_one();
}

juce::int64 RenderedSoundQueue::waitForLength (juce::int64 count)
{
    std::unique_lock<std::mutex> guard (lock);
    jassert (count - readUpTo <= capacity);
    if (! ended && written < count)
    {
        // Waits for a quarter of the ring at least, so that a render slower
        // than the writer wakes it a few times a second, not at every block.
        lengthWanted = std::min (std::max (count, readUpTo + capacity / 4), readUpTo + capacity);
        // At most a full ring can be unread, hence the cap at readUpTo + capacity.
        samplesArrived.wait (guard, [this] { return ended || written >= lengthWanted; });
        lengthWanted = -1;
    }
    return written;
}

void RenderedSoundQueue::read (juce::int64 position, int count, float* left, float* right)
{
    const std::lock_guard<std::mutex> guard (lock);
    jassert (position == readUpTo && position + count <= written);
    const int start = (int) (position % capacity);
    const int first = std::min (count, capacity - start);
    float* targets[2] = { left, right };
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* source = ring.getReadPointer (channel);
        std::memcpy (targets[channel], source + start, sizeof (float) * (size_t) first);
        std::memcpy (targets[channel] + first, source, sizeof (float) * (size_t) (count - first));
    }
    // Until this moves, push counts the samples as occupied and cannot overwrite them.
    readUpTo = position + count;
    if (roomWanted >= 0 && capacity - (written - readUpTo) >= roomWanted)
        roomMade.notify_one();
}
