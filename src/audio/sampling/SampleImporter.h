#pragma once

#include "audio/engine/SynthPatch.h"
#include "audio/sampling/SampleImportPipeline.h"
#include "device/state/LumoMode.h"
#include "foundation/Pathfinder.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

class EngineAudioSource;

/** Turns an audio file into the sample set of a synth part of the sample
    page's engine host (crop, pitch, octave copies, sample-playback patch),
    and saves an imported sample as a user preset of a part: its samples as
    WAV files in the user's sample pool and a preset file built from the
    part's template preset. Message thread only. */
class SampleImporter : public juce::ChangeBroadcaster
{
public:
    /** The user's sample pool folder inside "SamplePools". */
    static const juce::String UserPoolPath;
    static const juce::String presetCoverImage;

    explicit SampleImporter (EngineAudioSource& engine);
    ~SampleImporter() override;

    /** Imports at most 20 s of the file's first channel into the part's
        sample set; false (the previous set kept) when the file cannot be
        read, nothing in it is audible or the part has no sample import. */
    bool importMelodic (const juce::File& file, const juce::String& name, LumoMode::ModeId part);

    /** Imports the last file again under the name and writes it as a new
        user preset of the part, from the part's template preset whose file
        name begins with the prefix and "_". */
    bool exportPreset (LumoMode::ModeId part, const juce::String& prefix, const juce::String& name);
    bool createPatchData (LumoMode::ModeId part, const juce::String& prefix);
    juce::File findTemplatePreset (LumoMode::ModeId part, const juce::String& prefix) const;
    bool writePresetFile (LumoMode::ModeId part, const juce::File& templateFile, const juce::ValueTree& sound);

    /** Forgets the last import when the user cancels it. A folder of the
        import's name directly inside the user's "SamplePools" goes with it
        when the import made it, but never one that was there before, nor
        the user's own pool "User" (it keeps its samples whatever the
        imported file was called), nor anything a name with a path in it
        would reach. */
    void cancelImport();

    /** The engine part of an instrument part with sample import (Lead 0,
        Chords 1, Bass 2), -1 for any other. */
    static int enginePartOf (int part) noexcept;

    /** The engine version a synth patch needs and whether it plays samples. */
    struct PatchVersion
    {
        bool valid = false;
        int major = 255, minor = 255;
        bool samplePlayback = false;
    };
    static PatchVersion versionOf (const SynthPatch& patch) noexcept;

    /** The preset file's name for a sample name and uuid (the file-name rule
        of library files: at most 63 characters). */
    static juce::String presetFileName (const juce::String& name, const juce::Uuid& uuid);

    EngineAudioSource& engine;
    Pathfinder userCommon { Pathfinder::userDocuments, "Common" };
    Pathfinder sharedCommon { Pathfinder::commonDocuments, "Common" };
    juce::String sampleName;
    juce::String importName;
    juce::Uuid presetUuid;
    juce::File sampleFile;
    juce::File presetFile;

private:
    SampleImportPipeline pipeline;
    bool poolFolderPredatesImport = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleImporter)
};
