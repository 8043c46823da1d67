// SampleImporter: saving an imported sample as a user preset of a part.
#include "audio/sampling/SampleImporter.h"

#include "audio/engine/EngineAudioSource.h"
#include "audio/engine/EngineParameterTables.h"
#include "content/library/PresetEntry.h"
#include "content/records/PresetTranslator.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/SafeXmlReader.h"

namespace
{
const juce::String tag ("SampleImporter");
const juce::String presetExtension (".nuvrapreset");
constexpr int presetFileNameLength = 77;

juce::Identifier partNameId (int p)
{
    return juce::Identifier ("part" + juce::String (p) + "name");
}
} // namespace

const juce::String SampleImporter::presetCoverImage ("User_16b5545b4f1b42379c14815d73209225.png");

// Derives the engine version a patch needs from its decoded parameters. An invalid block returns
// before any parameter is used, so apart from the valid flag it keeps PatchVersion's defaults and
// never claims sample playback.
SampleImporter::PatchVersion SampleImporter::versionOf (const SynthPatch& patch) noexcept
{
    PatchVersion v;
    const auto& table = synth_voice_parameters;
    v.valid = table.isValidBlock (patch.bytes);
    // Reads through the table row, so the comparisons below are made on decoded values and not on
    // the stored bytes. The row index is also the byte's offset in the patch.
    const auto value = [&] (int index) { return table[index].read (patch.bytes[index]); };
    v.samplePlayback = v.valid && value (SynthParam::synthMode) >= 4;
    if (! v.valid)
        return v;
    v.major = 1;
    const int envSelect = value (SynthParam::envSelect), synthMode = value (SynthParam::synthMode);
    // The tests run from the highest minor version down and the first match wins, so a patch gets
    // the version its most demanding setting needs: envSelect 3 together with synthMode 2 gives 8,
    // not 4.
    if ((envSelect >= 1 && envSelect <= 7) || value (SynthParam::filterResonanceEnv) != 0)
        v.minor = 8;
    else if (synthMode >= 1 && synthMode <= 5)
        v.minor = 4;
    else if (value (SynthParam::lfoMode) == 1)
        v.minor = 3;
    else
        v.minor = 0;
    return v;
}

juce::String SampleImporter::presetFileName (const juce::String& name, const juce::Uuid& uuid)
{
    // The name is cleaned before it is cut, so that no character of it can
    // reach the path; the cleaning's own cap of 63 characters then holds.
    return removeFileNameProhibitedCharacters (
        makeFileNameWithUUID (removeFileNameProhibitedCharacters (name), presetExtension, presetFileNameLength, uuid));
}

// The import comes first because createPatchData reads the patch back from the engine and takes
// the samples from the part's manager. An empty name is turned down only after the import has run,
// so false does not mean that the part is unchanged.
bool SampleImporter::exportPreset (LumoMode::ModeId part, const juce::String& prefix, const juce::String& name)
{
    importName = {};
    if (! importMelodic (sampleFile, name, part))
        return false;
    if (name.isEmpty())
        return false;
    // createPatchData and writePresetFile read the name and the uuid from these members, so both
    // must be set before the call. Each export gets a new uuid, even under a name used before.
    sampleName = name;
    presetUuid = juce::Uuid();
    DebugLog (tag, "starting sample import: " + sampleName + "_" + presetUuid.toString());
    return createPatchData (part, prefix);
}

// Builds a SoundPreset tree from the part's live state (patch bytes, version and, for sample
// playback, the sample set) and hands it to writePresetFile to be placed in a template. The
// template is looked up last, so a false return can come after the part's name has changed.
bool SampleImporter::createPatchData (LumoMode::ModeId part, const juce::String& prefix)
{
    DebugLog ("SampleImporter::createPatchData", {});
    DebugLog (tag, "Setting patch name to " + sampleName);
    const int p = enginePartOf (part);
    if (p < 0)
        return false;
    auto& manager = *engine.sampleSetManagers[p];
    // Read back below as the sound's name, so it has to be set before the tree is built.
    engine.engineState.setProperty (partNameId (p), sampleName, nullptr);
    if (manager.getName().isEmpty())
        manager.setName (sampleName);
    const auto pool = userCommon.getSamplePath (UserPoolPath, true);

    SynthPatch patch;
    for (int i = 0; i < SynthPatch::size; ++i)
        patch.bytes[i] = engine.readPatchByte (p, i);
    const auto version = versionOf (patch);
    // An invalid patch is only reported. The export goes on, but without a sample set, since
    // samplePlayback is false for such a patch.
    if (! version.valid && engine.onMessage)
        engine.onMessage ("part" + juce::String (p) + " patch is invalid");

    juce::ValueTree sound ("SoundPreset");
    juce::ValueTree compatibility ("Compatibility");
    compatibility.setProperty ("audioEngineMajor", juce::String (version.major), nullptr);
    compatibility.setProperty ("audioEngineMinor", juce::String (version.minor), nullptr);
    compatibility.setProperty ("samplePlayback", version.samplePlayback ? "1" : "0", nullptr);
    juce::ValueTree synth ("SynthPatch");
    // Stores the raw byte as decimal text, not the decoded value. Reserved rows are left out, so
    // their bytes are not kept in the preset.
    for (int i = 0; i < synth_voice_parameters.numRows; ++i)
        if (! synth_voice_parameters[i].isReserved())
            synth.setProperty (synth_voice_parameters[i].id, juce::String ((int) patch.bytes[i]), nullptr);
    synth.appendChild (compatibility, nullptr);
    sound.addChild (synth, 0, nullptr);
    sound.setProperty ("name", engine.engineState[partNameId (p)], nullptr);

    if (version.samplePlayback)
    {
        if (engine.engineState.hasProperty (partNameId (p)) && manager.getName().isEmpty())
            manager.setName (engine.engineState[partNameId (p)].toString());
        auto set = manager.exportSampleSet (pool.getFullPathName(), false);
        // A set that cannot be exported is left out, and the preset is still written without it.
        if (set.isValid())
            sound.appendChild (set, nullptr);
    }

    const auto templateFile = findTemplatePreset (part, prefix);
    if (templateFile.existsAsFile())
        return writePresetFile (part, templateFile, sound);
    DebugLog (tag, "ERROR writing preset file.");
    return false;
}

// With the prefix "Bass" the pattern is "Bass_*.nuvrapreset". When nothing matches, or the folder
// is absent, the function calls itself once with an empty prefix and takes any preset of the mode.
// The empty prefix also ends the recursion. An empty File means that none was found.
juce::File SampleImporter::findTemplatePreset (LumoMode::ModeId part, const juce::String& prefix) const
{
    const auto pattern = (prefix.isNotEmpty() ? prefix + "_" : juce::String()) + "*" + presetExtension;
    const auto folder = sharedCommon.getPresetPath (part, false);
    if (folder.isDirectory())
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, pattern);
        // findChildFiles promises no order, so with several matches any of them can become the
        // template.
        if (! files.isEmpty())
            return files.getFirst();
    }
    if (prefix.isNotEmpty())
        return findTemplatePreset (part, {});
    DebugLog (tag, "ERROR finding template preset for mode " + LumoMode::getShortName (part));
    return {};
}

// The template supplies whatever is not overwritten here. sampleName and presetUuid must already
// hold the values of this export.
bool SampleImporter::writePresetFile (LumoMode::ModeId part, const juce::File& templateFile,
                                      const juce::ValueTree& sound)
{
    auto xml = SafeXmlReader::parse (templateFile, MediaEntry::maxFileBytes);
    // Unreadable XML becomes an invalid tree, so the one check below covers a file that fails to
    // parse and one that holds no usable tree.
    auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    if (! tree.isValid())
    {
        DebugLog (tag, "ERROR loading template preset data from " + templateFile.getFullPathName());
        return false;
    }

    PresetEntry preset (tree);
    // A ValueTree is a shared handle: edits made through root change the tree inside preset, which
    // is what saveToDisk writes.
    auto root = preset.valueTree;
    root.setProperty (MediaEntry::nameId, sampleName, nullptr);
    root.setProperty (MediaEntry::descriptionId,
                      "User sample created on " + juce::Time::getCurrentTime().formatted ("%a %d %b %Y %H-%M"),
                      nullptr);
    root.setProperty (MediaEntry::readOnlyId, false, nullptr);
    root.setProperty (MediaEntry::factoryId, false, nullptr);
    root.setProperty (MediaEntry::uuidId, presetUuid.toString(), nullptr);
    preset.setTagList ({});
    preset.setTagList ({ "#custom" });
    preset.setCoverImage (presetCoverImage);

    // The new sound takes the position of the one it replaces. Without an old one the index is -1,
    // which addChild treats as "append at the end".
    const int index = root.indexOf (root.getChildWithName (PresetEntry::SoundPresetId));
    if (index >= 0)
        root.removeChild (index, nullptr);
    root.addChild (sound, index, nullptr);

    // A template without a ModifierChain is taken as the legacy form. The conversion must follow
    // the insertion above so that the new sound is converted too, and it works on a deep copy
    // because root's own children are replaced by the result.
    if (! root.getChildWithName ("ModifierChain").isValid())
    {
        auto copy = root.createCopy();
        root.copyPropertiesAndChildrenFrom (PresetTranslator (copy).convertLegacyToHumanReadable(), nullptr);
    }

    const auto folder = userCommon.getPresetPath (part, true);
    const auto file = folder.getChildFile (presetFileName (sampleName, presetUuid));
    if (! file.isAChildOf (folder))
        return false;
    DebugLog (tag, "Saving preset to " + file.getFullPathName());
    preset.saveToDisk (file); // a failed write is not reported
    // Set before the change message, so that listeners find the new file here.
    presetFile = file;
    sendChangeMessage();
    return true;
}
