// SampleSetManager::exportSampleSet: the set's own samples as WAV files and a
// portable copy of its tree.
#include "audio/sampling/SampleSetManager.h"

#include "audio/sampling/SampleWavWriter.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"

namespace
{
constexpr int sampleFileNameLength = 63;

/** A kept file name must stay one name inside the target folder. */
bool isFileNameInside (const juce::String& name, const juce::File& folder)
{
    return Pathfinder::isSingleName (name) && folder.getChildFile (name).isAChildOf (folder);
}
} // namespace

// Picks the target folder, writes the buffers already in memory and returns a stripped copy. The
// live tree is updated along the way with this listener excluded, because the slots already hold
// the audio and a reload would be wasted.
juce::ValueTree SampleSetManager::exportSampleSet (const juce::String& folderPath, bool)
{
    auto set = setTree();
    if (! set.isValid() || ! juce::File::isAbsolutePath (folderPath))
        return {};
    const juce::File folder (folderPath);

    juce::String poolName, subName;
    juce::File target = folder;
    const auto parent = folder.getParentDirectory().getFullPathName();
    // With "/samples" as a pool folder, exporting a set named "Warm" to "/samples/Strings" gives
    // pool "Strings" and target "/samples/Strings/Warm". For a folder elsewhere poolName stays
    // empty and the files go directly into it.
    for (const auto& pool : samplePoolFolders)
        if (juce::File::isAbsolutePath (pool) && juce::File (pool).getFullPathName().equalsIgnoreCase (parent))
        {
            poolName = folder.getFileName();
            subName = removeFileNameProhibitedCharacters (set[nameId].toString());
            // The set's name becomes one folder inside the pool, or a fresh
            // identity when it cannot be one ("", ".", "..").
            if (! isFileNameInside (subName, folder))
                subName = juce::Uuid().toString();
            target = folder.getChildFile (subName);
            break;
        }

    bool hasUserPoolSound = false;
    for (const auto& sound : set)
        if (sound.hasType (sampledSoundId) && sound[poolId].toString() == userPoolName)
            hasUserPoolSound = true;
    if (hasUserPoolSound)
    {
        // Outside a pool, WAV files in the folder that no sound names go to the trash. This must
        // come before the loop below, which gives sounds new names.
        if (target.isDirectory() && poolName.isEmpty())
        {
            for (const auto& wav : target.findChildFiles (juce::File::findFiles, false, "*.wav"))
            {
                bool named = false;
                for (const auto& sound : set)
                    if (sound.hasType (sampledSoundId) && sound[fileNameId].toString() == wav.getFileName())
                        named = true;
                if (! named)
                    wav.moveToTrash();
            }
        }
        else if (! target.exists() && sampleSetHasCustomSamples (set))
            target.createDirectory();
    }

    // Sounds without a pool are looked up in this directory when they are loaded again.
    set.setPropertyExcludingListener (this, localDirectoryId, folderPath, nullptr);

    for (auto sound : set)
    {
        if (! sound.hasType (sampledSoundId))
            continue;
        const auto pool = sound[poolId].toString();
        // Sounds of other pools stay references and are not written. User pool sounds are written
        // only when the target is a plain folder; sounds without a pool are written in both cases.
        if (pool.isNotEmpty() && (poolName.isNotEmpty() || pool != userPoolName))
            continue;
        const int slot = slotOf (sound);
        if (slot < 0 || sampleBuffers[slot] == nullptr)
            continue;
        if (poolName.isNotEmpty())
        {
            sound.setPropertyExcludingListener (this, poolId, poolName, nullptr);
            sound.setPropertyExcludingListener (this, subdirectoryId, subName, nullptr);
        }

        auto fileName = sound[fileNameId].toString();
        // A name that already carries a UUID is kept, so exporting again writes to the same file.
        // Other names get a fresh UUID, which keeps two sounds with the same name apart. The base
        // falls back from file name to sound name to set name.
        if (getUUIDFromFileName (fileName).isNull() || ! isFileNameInside (fileName, target))
        {
            auto base = removeFileNameProhibitedCharacters (fileName);
            if (base.isEmpty())
                base = removeFileNameProhibitedCharacters (sound[nameId].toString());
            if (base.isEmpty())
                base = removeFileNameProhibitedCharacters (set[nameId].toString());
            fileName = makeFileNameWithUUID (base, ".wav", sampleFileNameLength, juce::Uuid());
            sound.setPropertyExcludingListener (this, fileNameId, fileName, nullptr);
        }

        const auto& buffer = *sampleBuffers[slot];
        const auto recorded = currentInfos[slot].length;
        // The record's length is limited to the buffer, so the writer is not asked to read past
        // its end: 500 recorded frames with 400 in the buffer write 400.
        const auto frames = (uint32_t) juce::jlimit<juce::int64> (0, (juce::int64) buffer.length, recorded);
        // A failed file is left missing or short; the copy still names it.
        SampleWavWriter::write (target.getChildFile (fileName), buffer.data.get(), frames);
    }

    // The copy is detached from the live tree, so stripping it triggers no callback here.
    auto copy = set.createCopy();
    copy.removeProperty (localDirectoryId, nullptr);
    for (auto sound : copy)
    {
        if (! sound.hasType (sampledSoundId))
            continue;
        // This drops the import nodes with their absolute file paths and leaves the file name as
        // the sound's source.
        sound.removeAllChildren (nullptr);
        if (poolName.isEmpty() && sound[poolId].toString() == userPoolName)
        {
            sound.removeProperty (poolId, nullptr);
            sound.removeProperty (subdirectoryId, nullptr);
        }
    }
    return copy;
}
