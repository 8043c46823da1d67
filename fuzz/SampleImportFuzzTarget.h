#pragma once

// The body of the sample import's fuzz target, shared with the test that
// replays the inputs kept under tests/data/fuzz.

#include "audio/engine/EngineAudioSource.h"
#include "audio/sampling/SampleImportPipeline.h"

#include <cstdint>
#include <memory>

namespace SampleImportFuzzTarget
{
/** Audio file bytes (WAV, AIFF, FLAC, Ogg-Vorbis, as the import opens
    them) through the framework's readers, the bounded read, the analysis and
    the octave set of a synth part, which then plays a note. */
inline void importAudio (const uint8_t* data, size_t size)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr)
        return;
    SampleImportPipeline pipeline;
    if (pipeline.read (*reader) != SampleImportPipeline::ReadResult::ok)
        return;
    SampleImportPipeline::Analysis analysis;
    if (!pipeline.analyse ((float) reader->sampleRate, analysis))
        return;

    auto engine = std::make_unique<EngineAudioSource>();
    pipeline.buildSampleSet (*engine, 0, analysis, "Fuzz");
    engine->sampleSetManagers[0]->setChangesToEngine();
    const uint8_t noteOn[3] = { 0x90, 60, 100 };
    engine->postMidiMessage (0, noteOn, 3);
    juce::AudioBuffer<float> out (2, 256);
    engine->getNextAudioBlock (juce::AudioSourceChannelInfo (out));
}
}
