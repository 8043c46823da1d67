#pragma once

#include "audio/engine/EngineAudioSource.h"

/** A render of an engine host outside any audio device, for tests: it
    prepares the host when it begins and releases its resources when it ends,
    so that later hand-offs and jobs on other threads are applied at once
    instead of waiting for a renderer that no longer calls. */
class OfflineEngineRender
{
public:
    explicit OfflineEngineRender (EngineAudioSource& host, int blockSize = 512) : source (host)
    {
        source.prepareToPlay (blockSize, 48000.0);
    }

    ~OfflineEngineRender() { source.releaseResources(); }

    /** Renders the next numFrames frames into the buffer from its first frame. */
    void render (juce::AudioBuffer<float>& buffer, int numFrames)
    {
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));
    }

private:
    EngineAudioSource& source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineEngineRender)
};
