#pragma once

#include <juce_core/juce_core.h>

/** The stereo song a movie is written with, read once from its start to its
    end. Its samples may still be coming in while the movie is written: the
    length is asked for before the samples are read. */
class MovieSoundtrack
{
public:
    virtual ~MovieSoundtrack() = default;

    /** Waits until the song has at least `count` samples or has ended, and
        returns its length then: count or more, or, when less, the song's
        whole length. */
    virtual juce::int64 waitForLength (juce::int64 count) = 0;

    /** Copies `count` samples from `position` (where the last read ended)
        into left and right; waitForLength said they are there. Samples read
        are not asked for again. */
    virtual void read (juce::int64 position, int count, float* left, float* right) = 0;
};
