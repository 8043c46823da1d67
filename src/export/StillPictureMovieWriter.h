#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Writes an MP4 movie of one still picture with a stereo soundtrack through
    the FFmpeg libraries: H.264 video (the picture converted once, then handed
    to the encoder for every frame, which codes the repeats as skipped
    blocks) and AAC audio, interleaved by time. */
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

private:
    StillPictureMovieWriter() = delete;
};
