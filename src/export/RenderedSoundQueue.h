#pragma once

#include "export/MovieSoundtrack.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <mutex>

/** Carries a song from the thread that renders it to the thread that writes
    it, in a ring of a fixed number of samples: the render waits while the
    ring is full, the writer while it has not yet got what it asks for. Each
    side, once it waits, is woken only when a quarter of the ring has moved
    (or what it needs is there), not for every block.

    The render ends the song with end(); the writer, leaving early (a failed
    movie), closes the queue, and the render's waiting and later pushes then
    return false. */
class RenderedSoundQueue : public MovieSoundtrack
{
public:
    /** capacity: samples per channel; reads and pushes are never longer. */
    explicit RenderedSoundQueue (int capacity);

    /** Appends the block's first two channels, waiting for room. False, with
        nothing appended, once the writer has closed the queue. */
    bool push (const juce::AudioBuffer<float>& block);
    /** The song has no more samples. */
    void end();

    juce::int64 waitForLength (juce::int64 count) override;
    void read (juce::int64 position, int count, float* left, float* right) override;
    /** The writer takes no more samples. */
    void close();

private:
    const int capacity;
    juce::AudioBuffer<float> ring;
    std::mutex lock;
    std::condition_variable samplesArrived, roomMade;
    juce::int64 written = 0;
    juce::int64 readUpTo = 0;
    // What a waiting side waits for: the writer a length, the render a free room.
    juce::int64 lengthWanted = -1;
    int roomWanted = -1;
    bool ended = false;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderedSoundQueue)
};
