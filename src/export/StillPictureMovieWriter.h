#pragma once

#include "export/MovieSoundtrack.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Writes an MP4 movie of one still picture with a stereo soundtrack through
    the FFmpeg libraries: H.264 video and AAC audio, interleaved by time. The
    picture is converted and encoded once; every ten seconds the movie starts
    a group with that key picture, and the frames between are its repeats,
    pictures of skipped blocks coded without the encoder (H264RepeatedPicture).
    An encoder whose stream cannot take those repeats encodes every frame. */
class StillPictureMovieWriter
{
public:
    enum class Result
    {
        written,
        failed,
        cancelled
    };

    /** Writes numFrames frames at framesPerSecond and all of audio (stereo at
        sampleRate) into file. shouldStop is asked before each frame; on a stop
        or a failure the partly written file is deleted. error receives the
        reason of a failure. */
    static Result write (const juce::Image& picture, int numFrames, int framesPerSecond,
                         const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file,
                         const std::function<bool()>& shouldStop, juce::String& error);

    /** As above, with the soundtrack read as it comes in and as many frames
        as its whole length needs (framesFor): the same file as the movie of
        the whole soundtrack written at once. */
    static Result write (const juce::Image& picture, int framesPerSecond, MovieSoundtrack& soundtrack,
                         double sampleRate, const juce::File& file, const std::function<bool()>& shouldStop,
                         juce::String& error);

    /** The frames of a movie as long as `samples` at sampleRate: the last one
        may show past the sound's end. */
    static int framesFor (juce::int64 samples, double sampleRate, int framesPerSecond);

private:
    StillPictureMovieWriter() = delete;
};
