/*
 * Imports an audio file as the sample set of one engine part and clears up when the import is
 * cancelled. importMelodic has the pipeline read and analyse the file before the part's set is
 * replaced. The name and folder flag it records decide whether cancelImport may delete a sample
 * folder. Engine and sample set messages go to the debug log.
 */
#include "audio/sampling/SampleImporter.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/sampling/RegularAudioFileReader.h"
#include "audio/sampling/SampleImportPipeline.h"
#include "foundation/DebugLog.h"

namespace
{
const juce::String tag ("SampleImporter");

void logEngineError (const juce::String& text)
{
    DebugLog (tag, "Audio engine error: " + text);
}
} // namespace

const juce::String SampleImporter::UserPoolPath ("User");

SampleImporter::SampleImporter (EngineAudioSource& e) : engine (e)
{
    engine.onMessage = logEngineError;
    const auto pools = userCommon.getSamplePath ({}, true).getFullPathName();
    for (auto* manager : engine.sampleSetManagers)
    {
        manager->onMessage = logEngineError;
        // The managers belong to the engine, so another importer on the same engine must not add
        // the folder twice.
        manager->samplePoolFolders.addIfNotAlreadyThere (pools);
        manager->userPoolName = UserPoolPath;
    }
}

SampleImporter::~SampleImporter() = default;

int SampleImporter::enginePartOf (int part) noexcept
{
    // The engine numbers its parts in the opposite order, hence the subtraction: Bass becomes 2
    // and Lead 0.
    return part >= LumoMode::Bass && part <= LumoMode::Lead ? 3 - part : -1;
}

bool SampleImporter::importMelodic (const juce::File& file, const juce::String& name, LumoMode::ModeId part)
{
    const auto path = file.getFullPathName();
    DebugLog (tag, "importMelodic: " + path);
    sampleFile = file;
    // A pool folder of this name that is already there is the user's, not
    // this import's: a cancel leaves it.
    poolFolderPredatesImport = ! Pathfinder::isSingleName (name) || userCommon.getSamplePath (name, false).exists();
    const int p = enginePartOf (part);

    // The reader lives only in this block, so it is released before the analysis starts; just the
    // rate is carried out of it.
    double rate = 0.0;
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (RegularAudioFileReader::create (formats, file));
        if (reader == nullptr)
        {
            DebugLog (tag, "Unable to create reader for audio file " + path);
            DebugLog (tag, "Error reading audio file: " + path);
            return false;
        }
        const auto result = pipeline.read (*reader);
        if (result != SampleImportPipeline::ReadResult::ok)
        {
            DebugLog (tag, (result == SampleImportPipeline::ReadResult::noSamples ? "No samples available in "
                                                                                  : "Error reading samples from ") +
                               path);
            DebugLog (tag, "Error reading audio file: " + path);
            return false;
        }
        rate = reader->sampleRate;
    }
    importName = name;

    SampleImportPipeline::Analysis analysis;
    // The part is checked first, so an unsupported one is never analysed. Both failures must leave
    // before buildSampleSet, which begins by clearing the part's current set.
    if (p < 0 || ! pipeline.analyse ((float) rate, analysis))
    {
        DebugLog (tag, "Audio engine error making instrument for " + name);
        return false;
    }
    pipeline.buildSampleSet (engine, p, analysis, name);
    return true;
}

void SampleImporter::cancelImport()
{
    const auto name = importName;
    // Cleared before any check, so a second cancel finds no name and deletes nothing.
    importName = {};
    // Case is ignored because "user" and "User" are the same folder on a file system that does not
    // tell case apart.
    if (name.isEmpty() || poolFolderPredatesImport || ! Pathfinder::isSingleName (name) ||
        name.equalsIgnoreCase (UserPoolPath))
        return;
    const auto pools = userCommon.getSamplePath ({}, false);
    const auto folder = userCommon.getSamplePath (name, false);
    // The deletion is recursive, so the folder must sit directly inside the pools folder; the
    // pools folder itself or anything deeper fails the parent comparison.
    if (folder.isDirectory() && folder.isAChildOf (pools) && folder.getParentDirectory() == pools)
        folder.deleteRecursively();
}
