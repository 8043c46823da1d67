#pragma once

// The body of the sample import's fuzz target, shared with the test that
// replays the inputs kept under tests/data/fuzz.

#include "audio/engine/EngineAudioSource.h"
#include "audio/sampling/SampleImportPipeline.h"
#include "audio/sampling/SampleSetManager.h"

#include <cstdint>
#include <iterator>
#include <memory>

namespace SampleImportFuzzTarget
{
/** The bytes as the sample file a preset names, loaded by a part's sample
    set as it loads one: as a sound's own file with a pitch, and as an import
    with a gain and a pitch, each text picked by one of the input's last
    bytes from those presets may hold. The file's name ends as the format's
    own (formats are told by it). */
inline void loadAsPresetSample (const uint8_t* data, size_t size, const juce::String& extension)
{
    static const char* const numbers[] = { "1",   "0.5", "",     "0",    "-1",     "440",
                                           "nan", "inf", "-inf", "1e39", "-1e-30", "1e-45" };
    // Counted from the end, where the sound's own bytes are free to change.
    const auto pick = [&] (size_t i) { return numbers[(i < size ? data[size - 1 - i] : 0) % std::size (numbers)]; };
    const juce::TemporaryFile temporary (extension);
    const auto file = temporary.getFile();
    if (! file.replaceWithData (data, size))
        return;

    SampleSetManager manager (juce::ValueTree ("NuvrasolAudioEngine"), 0,
                              [] (int, const stSampleSet*, const short**) { return true; });
    auto set = manager.sampleSetNode.getChildWithName (manager.sampleSetId);
    set.setProperty (manager.localDirectoryId, file.getParentDirectory().getFullPathName(), nullptr);
    juce::ValueTree sound (manager.sampledSoundId);
    sound.setProperty (manager.sampleIndexId, "0", nullptr);
    sound.setProperty (manager.pitchId, pick (0), nullptr);
    sound.setProperty (manager.fileNameId, file.getFileName(), nullptr);
    set.appendChild (sound, nullptr);

    juce::ValueTree imported (manager.sampledSoundId);
    imported.setProperty (manager.sampleIndexId, "1", nullptr);
    juce::ValueTree import (manager.sampleFileImportId);
    import.setProperty (manager.filePathId, file.getFullPathName(), nullptr);
    import.setProperty (manager.importGainId, pick (1), nullptr);
    import.setProperty (manager.pitchId, pick (2), nullptr);
    imported.appendChild (import, nullptr);
    set.appendChild (imported, nullptr);
    manager.setChangesToEngine();
}

/** Audio file bytes (WAV, AIFF, FLAC, Ogg-Vorbis, as the import opens
    them) through the framework's readers, as a preset's sample file
    (loadAsPresetSample), and through the bounded read, the analysis and
    the octave set of a synth part, which then plays a note. */
inline void importAudio (const uint8_t* data, size_t size)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr)
        return;
    juce::String extension = ".wav";
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == reader->getFormatName())
            extension = formats.getKnownFormat (i)->getFileExtensions()[0];
    loadAsPresetSample (data, size, extension);
    SampleImportPipeline pipeline;
    if (pipeline.read (*reader) != SampleImportPipeline::ReadResult::ok)
        return;
    SampleImportPipeline::Analysis analysis;
    if (! pipeline.analyse ((float) reader->sampleRate, analysis))
        return;

    auto engine = std::make_unique<EngineAudioSource>();
    pipeline.buildSampleSet (*engine, 0, analysis, "Fuzz");
    engine->sampleSetManagers[0]->setChangesToEngine();
    const uint8_t noteOn[3] = { 0x90, 60, 100 };
    engine->postMidiMessage (0, noteOn, 3);
    juce::AudioBuffer<float> out (2, 256);
    engine->getNextAudioBlock (juce::AudioSourceChannelInfo (out));
}
} // namespace SampleImportFuzzTarget
