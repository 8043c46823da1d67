#pragma once

#include "audio/sampling/SamplePitchDetector.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

class EngineAudioSource;

/** The steps that turn the samples of one audio file into a playable
    multi-sample set of a synth part: reading, DC removal, automatic crop,
    pitch detection, rumble filter, octave copies and the sample-playback
    patch. Every sample is treated as 48 kHz data, whatever the file's rate;
    only the read limit and the time constants use the real rate.

    One object serves import after import: its working buffers and spectrum
    tables are kept, so an import allocates little more than the slot data
    it hands to the engine. */
class SampleImportPipeline
{
public:
    SampleImportPipeline() = default;

    static constexpr double maximumSeconds = 20.0;
    /** The working buffer carries this many samples past the sound. */
    static constexpr int padding = 16384;

    enum class ReadResult
    {
        ok,
        noSamples,
        readFailed
    };

    /** At most 20 seconds of the reader's first channel, never more frames
        than its stream really holds (a header claiming more allocates
        nothing for them); samples that are not finite become 0. */
    static ReadResult readFirstChannel (juce::AudioFormatReader& reader, std::vector<float>& samples);

    /** The same into the working buffer, with room for the padding. */
    ReadResult read (juce::AudioFormatReader& reader);

    /** The samples read; after analyse, those of the crop are the cropped,
        filtered sound (the filters write into a second buffer, which then
        takes the place of this one). */
    std::vector<float> working;
    int numRead = 0;

    struct Analysis
    {
        int start = 0;       // first sample of the crop
        int length = 0;      // cropped length
        float pitch = -1.0f; // Hz as the data sound at 48000 frames per second
    };

    /** Removes DC from the samples read, crops and normalises them,
        zero-fills after a short crop, detects the pitch and filters the
        rumble below a third of it. False, and the analysis unusable, when
        there is nothing audible or no pitch. */
    bool analyse (float rate, Analysis& analysis);

    /** The MIDI note nearest to a pitch, as its low 8 bits. */
    static int noteOfPitch (float pitch) noexcept;

    /** Replaces the sample set of an engine synth part (0..2) by the cropped
        sound of the analysis and its octave copies, named after name, and
        switches the part's patch to sample playback. */
    void buildSampleSet (EngineAudioSource& engine, int enginePart, const Analysis& analysis, const juce::String& name);

private:
    SamplePitchDetector detector;
    std::vector<float> filtered, octave, nextOctave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleImportPipeline)
};
