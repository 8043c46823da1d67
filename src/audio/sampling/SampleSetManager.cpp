/*
 * Turns a sample set held in a ValueTree into the slot tables and 16-bit buffers an engine plays
 * from, and passes each changed set on. Tree callbacks write into the half selected by selectHalf,
 * decoding audio files where needed, then ask for an async update. That update calls
 * setChangesToEngine, which hands the half over, copies its state into a free one and goes on
 * editing there. A half the engine may still read is therefore not written to, and handedBuffers
 * keeps its audio alive. Tree edits belong on the message thread, where the update also runs,
 * since nothing here takes a lock.
 */
#include "audio/sampling/SampleSetManager.h"

#include "audio/sampling/AudioStreamBounds.h"
#include "audio/sampling/Downsample2X.h"
#include "audio/sampling/RegularAudioFileReader.h"
#include "audio/sampling/SampleConversion.h"
#include "audio/sampling/SampleImportPipeline.h"
#include "audio/sampling/SampleSetAutomation.h"
#include "audio/sampling/SampleSetText.h"
#include "foundation/Pathfinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

SampleSetManager::SampleSetManager (juce::ValueTree engineState, int p, ReadyCallback callback)
    : sampleSetNodeId ("p" + juce::String (p) + ".sampleset"), onSampleSetReady (std::move (callback)), part (p),
      userPoolName (userPool)
{
    // Sample ids are spaced 96 apart per part, so part 2 starts at 192. The offset and the infos
    // pointer belong to each half and must be in place before the first set is handed over.
    for (auto& h : halves)
        h.sampleIdOffset = part * 96;
    for (int h = 0; h < numHalves; ++h)
        halves[h].samples = infos[h];
    selectHalf (0);
    formatManager.registerBasicFormats();

    sampleSetNode = engineState.getChildWithName (sampleSetNodeId);
    if (! sampleSetNode.isValid())
    {
        sampleSetNode = juce::ValueTree (sampleSetNodeId);
        engineState.appendChild (sampleSetNode, nullptr);
    }
    // The listener is attached last, so neither this default set nor the properties corrected
    // while loading come back as callbacks. The two calls below do that work directly, which means
    // the ready callback already runs inside the constructor.
    if (! setTree().isValid())
        sampleSetNode.addChild (makeDefaultSampleSet(), 0, nullptr);
    setAllMirrorStateFromValueTree();
    setChangesToEngine();
    sampleSetNode.addListener (this);
}

SampleSetManager::~SampleSetManager()
{
    // An update still queued would otherwise call back into a destroyed object.
    cancelPendingUpdate();
    sampleSetNode.removeListener (this);
}

// The three pointers and the index must move together: the callbacks write through the pointers,
// while setChangesToEngine works out the free half from the index.
void SampleSetManager::selectHalf (int index)
{
    current = index;
    currentSet = &halves[index];
    currentInfos = infos[index];
    currentData = data[index];
}

void SampleSetManager::report (const juce::String& text) const
{
    if (onMessage)
        onMessage (text);
}

float SampleSetManager::soundPitch (const juce::ValueTree& sound) const
{
    // Not a finite number: the player takes NaN for a sound it has no speed
    // to play at, and leaves it silent.
    return sampleSetTextToFiniteFloat (sound[pitchId].toString(), std::numeric_limits<float>::quiet_NaN());
}

// The result is -1 for an index outside 0 to numSlots - 1. The callers test for that before they
// index a slot array, because the text can hold any number.
int SampleSetManager::slotOf (const juce::ValueTree& sound) const
{
    const int slot = sampleSetTextToInt (sound[sampleIndexId].toString());
    return slot >= 0 && slot < stSampleSet::numSlots ? slot : -1;
}

// Mirrors one changed property into the half being edited. Plain numbers are copied straight into
// the slot record, whereas a new file name or import gain loads the audio again, since the gain is
// multiplied into the samples. Properties not listed here return early and cause no hand-off.
void SampleSetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (sampleSetId))
    {
        if (property == noteThresholdsId)
            getNoteThresholdsFromTree (*currentSet, tree);
        else if (property == velocityThresholdsId)
            getVelocityThresholdsFromTree (*currentSet, tree);
        else if (property == sampleMapId)
            getSampleMapFromTree (*currentSet, tree);
        else
            return;
    }
    else if (tree.hasType (sampledSoundId))
    {
        const int slot = slotOf (tree);
        if (slot < 0)
            return;
        if (property == fileNameId)
            setSampleMirrorStateFromValueTree (tree);
        else if (property == pitchId)
            currentInfos[slot].pitch = soundPitch (tree);
        else if (property == loopStartId)
            currentInfos[slot].loopStart = sampleSetTextToInt (tree[loopStartId].toString());
        else if (property == loopEndId)
            currentInfos[slot].loopEnd = sampleSetTextToInt (tree[loopEndId].toString());
        else
            return;
    }
    else if (tree.hasType (sampleFileImportId))
    {
        auto sound = tree.getParent();
        const int slot = sound.hasType (sampledSoundId) ? slotOf (sound) : -1;
        if (slot < 0)
            return;
        if (property == pitchId)
        {
            // Retunes an import without decoding its file again. The rate is the one stored by the
            // last load, so 440 at 96000 gives 440 * 48000 / 96000 = 220, the same formula the
            // load uses. Without a usable rate the pitch is taken as it is, and a pitch outside 0
            // to 20000 leaves the record unchanged.
            const float p = sampleSetTextToFiniteFloat (tree[pitchId].toString(), 0.0f);
            if (p > 0.0f && p < 20000.0f)
            {
                const float r = sampleSetTextToFiniteFloat (tree[sampleRateId].toString(), 0.0f);
                currentInfos[slot].pitch = r > 0.0f ? p * 48000.0f / r : p;
            }
        }
        else if (property == importGainId)
            setSampleMirrorStateFromValueTree (sound);
        else
            return;
    }
    else
        return;
    // Several changes made in one go are merged into a single hand-off, because an update that is
    // already pending is not queued twice.
    triggerAsyncUpdate();
}

// Loads a sound or a whole set when it enters the tree. An import node added to a sound that is
// already there matches no branch, so it has to be inside the sound before the sound is added.
void SampleSetManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.hasType (automateOperationId))
    {
        // This branch schedules no hand-off itself; tree changes made by the operation arrive
        // through the same callbacks as other edits.
        SampleSetAutomation::run (*this, parent, child);
        return;
    }
    if (child.hasType (sampledSoundId))
        setSampleMirrorStateFromValueTree (child);
    else if (child.hasType (sampleSetId))
        setAllMirrorStateFromValueTree();
    else
        return;
    triggerAsyncUpdate();
}

void SampleSetManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (! child.hasType (sampledSoundId))
        return;
    const int slot = slotOf (child);
    if (slot < 0)
        return;
    // This gives up the manager's own reference. If the set was already handed over, handedBuffers
    // still holds the samples, so the engine can go on reading them until that half is released.
    sampleBuffers[slot] = nullptr;
    triggerAsyncUpdate();
}

void SampleSetManager::handleAsyncUpdate()
{
    setChangesToEngine();
}

// Loads one sound into its slot: find the file, check the reader, decode one channel, apply the
// import settings, then store buffer and record. A named file takes precedence over the import
// child. The slot is written at the very end, so a load that returns early has not touched it.
void SampleSetManager::setSampleMirrorStateFromValueTree (const juce::ValueTree& constSound)
{
    // A ValueTree copy refers to the same node, so this merely gives a handle through which
    // properties can be set.
    juce::ValueTree sound = constSound;
    const int slot = slotOf (sound);
    if (slot < 0)
        return;

    juce::File file;
    juce::ValueTree import;
    const juce::String fileName = sound[fileNameId].toString();
    if (fileName.isNotEmpty())
    {
        // Names come from presets, files of outside origin: each of them is
        // one path component, and a sound without a folder reads nothing.
        const juce::String pool = sound[poolId].toString();
        const juce::String sub = sound[subdirectoryId].toString();
        juce::File folder;
        if (Pathfinder::isSingleName (fileName) && (sub.isEmpty() || Pathfinder::isSingleName (sub)))
        {
            if (pool.isNotEmpty())
            {
                if (Pathfinder::isSingleName (pool))
                    for (const auto& f : samplePoolFolders)
                    {
                        const juce::File base (f);
                        // An entry may be the pool folder itself or the folder that contains it.
                        // For pool "Strings", both "/samples/Strings" and "/samples" lead to
                        // "/samples/Strings". The first entry whose folder exists wins.
                        const juce::File candidate = base.getFileName() == pool ? base : base.getChildFile (pool);
                        if (juce::File::isAbsolutePath (f) && candidate.isDirectory())
                        {
                            folder = sub.isNotEmpty() ? candidate.getChildFile (sub) : candidate;
                            break;
                        }
                    }
            }
            else
            {
                const juce::String local = setTree()[localDirectoryId].toString();
                if (juce::File::isAbsolutePath (local))
                    folder = juce::File (local);
            }
        }
        if (folder == juce::File())
        {
            // Clearing the name notifies this object once the listener is attached. The method
            // then runs again for this sound at once, finds no file name and tries the import
            // child before the message below is sent.
            sound.setProperty (fileNameId, juce::String(), nullptr);
            report (sampleSetNodeId.toString() + " couldn't open " + (pool.isNotEmpty() ? pool + "/" : juce::String()) +
                    fileName);
            return;
        }
        file = folder.getChildFile (fileName);
    }
    else
    {
        import = sound.getChildWithName (sampleFileImportId);
        if (! import.isValid() || ! import.hasProperty (filePathId))
            return;
        const juce::String path = import[filePathId].toString();
        // A relative path becomes an empty File, which gets no reader and is reported like a file
        // that can't be opened.
        file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    std::unique_ptr<juce::AudioFormatReader> reader (
        file != juce::File() ? RegularAudioFileReader::create (formatManager, file) : nullptr);
    if (reader == nullptr)
    {
        if (import.isValid())
            import.setProperty (filePathId, juce::String(), nullptr);
        else
            sound.setProperty (fileNameId, juce::String(), nullptr);
        report (sampleSetNodeId.toString() + " couldn't open " + file.getFullPathName());
        return;
    }

    // A header may claim more sound than the file holds: never a rate above
    // the bound, never more frames than its bytes can carry and, from a
    // compressed file (an imported one), never more than the import reads.
    // Channel counts are 16-bit fields: a larger one is a misread header (a
    // sign-extended count), which the framework's reader would take for a
    // negative number of channels.
    if (reader->numChannels == 0 || reader->numChannels > 65535)
    {
        report (sampleSetNodeId.toString() + " couldn't open " + file.getFullPathName() + ": it has " +
                juce::String (reader->numChannels) + " channels");
        return;
    }
    if (! AudioStreamBounds::hasUsableRate (*reader))
    {
        report (sampleSetNodeId.toString() + " couldn't open " + file.getFullPathName() + ": its rate is " +
                juce::String (reader->sampleRate));
        return;
    }
    if (! AudioStreamBounds::knowsFormat (*reader))
    {
        report (sampleSetNodeId.toString() + " couldn't open " + file.getFullPathName() + ": its format is " +
                reader->getFormatName());
        return;
    }
    const auto format = reader->getFormatName();
    const bool uncompressed = format == "WAV file" || format == "AIFF file";
    juce::int64 framesInFile = AudioStreamBounds::framesTheStreamHolds (*reader, file.getSize());
    if (! uncompressed)
        framesInFile =
            std::min (framesInFile, (juce::int64) (SampleImportPipeline::maximumSeconds * reader->sampleRate));
    // The claimed length is cut to what was worked out above, and a negative one becomes 0.
    const juce::int64 fileLength = juce::jlimit<juce::int64> (0, framesInFile, reader->lengthInSamples);
    juce::int64 start = 0, end = fileLength;
    if (import.isValid())
    {
        const juce::String s = import[startIndexId].toString(), e = import[endIndexId].toString();
        if (s.isNotEmpty())
            start = juce::jmax<juce::int64> (0, sampleSetTextToInt (s));
        if (e.isNotEmpty())
            end = sampleSetTextToInt (e);
    }
    // The end is exclusive and counts only if it lies after the start and before the end of the
    // file. With 1000 frames, 200 to 500 gives 300 frames, while 200 to 100 or 200 to 1000 gives
    // the remaining 800. A start of 1200 gives -200, which the limit below turns into an empty
    // sample.
    juce::int64 frames = (end - start > 0 && end < fileLength) ? end - start : fileLength - start;
    // Never more than a 32-bit slot length can describe.
    frames = juce::jlimit<juce::int64> (0, (juce::int64) std::numeric_limits<int32_t>::max() / 2, frames);

    std::vector<float> samples ((size_t) frames);
    if (frames > 0)
    {
        // Only the first channel is read, so a stereo file loses its right side. New AudioBuffer
        // memory is undefined, hence the clear before reading.
        juce::AudioBuffer<float> buffer (1, (int) frames);
        buffer.clear();
        reader->read (&buffer, 0, (int) frames, start, true, false);
        std::memcpy (samples.data(), buffer.getReadPointer (0), (size_t) frames * sizeof (float));
        // A float file may hold values that are not numbers: silence, as the
        // import makes them, before any filter spreads them.
        std::replace_if (
            samples.begin(), samples.end(), [] (float x) { return ! std::isfinite (x); }, 0.0f);
    }

    if (import.isValid())
    {
        // The import's numbers come from presets too: one that is not a
        // finite number is taken as absent.
        const juce::String pitchText = import[pitchId].toString();
        const float p = pitchText.isEmpty() ? 440.0f : sampleSetTextToFiniteFloat (pitchText, 440.0f);
        float r = (float) reader->sampleRate;
        float ratio = (48000.0f / r) * p;
        const Downsample2X decimator;
        while (ratio < 0.0f && ratio > -0.875f)
        {
            std::vector<float> half (samples.size() / 2, 0.0f);
            decimator.processBuffer (samples.data(), (int) samples.size(), half.data());
            samples.swap (half);
            ratio *= 2.0f;
            r *= 0.5f;
        }
        if (import.hasProperty (importGainId))
        {
            const float g = sampleSetTextToFiniteFloat (import[importGainId].toString(), 1.0f);
            if (g != 1.0f)
                for (auto& x : samples)
                    x *= g;
        }
        // The pitch must be in the tree before soundPitch reads it back for the record further
        // down. Excluding this listener keeps both writes from starting another update or
        // overwriting the record midway.
        sound.setPropertyExcludingListener (this, pitchId, sampleSetFloatToText (ratio), nullptr);
        import.setPropertyExcludingListener (this, sampleRateId, (double) r, nullptr);
    }

    const auto length = (uint32_t) samples.size();
    // The old buffer is replaced, not overwritten, because the engine may still be reading it
    // through a half handed earlier.
    sampleBuffers[slot] = SampleConversion::toBuffer16 (samples.data(), length);

    stSampleInfo& record = currentInfos[slot];
    record.length = (int32_t) length;
    int loopStart = sampleSetTextToInt (sound[loopStartId].toString());
    // A start at or past the end goes back to 0: with 1000 frames, 1000 becomes 0 and 999 stays.
    // The tree is corrected too, so that it agrees with the record.
    if (loopStart >= (int) length)
    {
        loopStart = 0;
        sound.setPropertyExcludingListener (this, loopStartId, "0", nullptr);
    }
    record.loopStart = loopStart;
    int loopEnd = sampleSetTextToInt (sound[loopEndId].toString());
    // The end may be at most one past the length, so 1500 becomes 1001 for 1000 frames. Comparing
    // as 64-bit signed values keeps a negative end from turning into a huge unsigned number.
    if ((juce::int64) loopEnd > (juce::int64) length + 1)
    {
        loopEnd = (int) length + 1;
        sound.setPropertyExcludingListener (this, loopEndId, juce::String (loopEnd), nullptr);
    }
    record.loopEnd = loopEnd;
    record.pitch = soundPitch (sound);
    // Counts successful loads since the whole set was last mirrored; loading the same slot again
    // counts again.
    ++loadedSampleCount;
}

void SampleSetManager::setAllMirrorStateFromValueTree()
{
    const auto set = setTree();
    currentSet->sampleIdOffset = part * 96;
    getSetFromTree (*currentSet, set);
    loadedSampleCount = 0;
    for (const auto& child : set)
        if (child.hasType (sampledSoundId))
            setSampleMirrorStateFromValueTree (child);
}

// Hands the edited half to the engine and moves editing to a free one. If half 0 is taken,
// engineMayRead is binary 001 and editing moves to half 1. If half 1 is then not confirmed, the
// mask becomes 011 and half 2 is left to edit.
void SampleSetManager::setChangesToEngine()
{
    for (int i = 0; i < stSampleSet::numSlots; ++i)
        currentData[i] = sampleBuffers[i] != nullptr ? sampleBuffers[i]->data.get() : nullptr;

    // After a hand-off the engine did not confirm in time it may read either
    // of two halves; hand nothing more until it has caught up, so that a free
    // half always remains to edit.
    if (lastHanded >= 0 && (engineMayRead & ~(1 << lastHanded)) != 0)
    {
        // The engine has moved on to the last set, so the older half is free again. If it has not,
        // the edits stay in the current half and the timer asks for another update after 50 ms.
        if (! lastHandOffTaken || lastHandOffTaken())
            engineMayRead = (uint8_t) (1 << lastHanded);
        else
        {
            retryTimer.startTimer (50);
            return;
        }
    }

    const bool taken = onSampleSetReady ? onSampleSetReady (part, currentSet, currentData) : true;
    // These references keep the samples alive for as long as the engine may read this half, even
    // if a sound is removed or reloaded meanwhile.
    handedBuffers[current].clear();
    for (auto& b : sampleBuffers)
        handedBuffers[current].add (b.get());
    engineMayRead = (uint8_t) (taken ? (1 << current) : (engineMayRead | (1 << current)));
    lastHanded = current;
    spareSet = currentSet;

    int next = -1;
    // Every half the engine has finished with lets go of its buffers here. Counting down makes the
    // lowest free index the one chosen.
    for (int h = numHalves; --h >= 0;)
        if ((engineMayRead & (1 << h)) == 0)
        {
            next = h;
            handedBuffers[h].clear();
        }
    jassert (next >= 0);

    // Later callbacks change single fields, so the new half has to start as a full copy of the set
    // just handed over. Slot pointers are left out because the next hand-off rebuilds them from
    // sampleBuffers.
    const stSampleSet& from = halves[current];
    stSampleSet& to = halves[next];
    to.sampleIdOffset = from.sampleIdOffset;
    std::memcpy (infos[next], infos[current], sizeof (infos[current]));
    to.numNoteRanges = from.numNoteRanges;
    const int ranges = juce::jmin ((int) from.numNoteRanges, stSampleSet::maxNoteRanges);
    // Thresholds lie between ranges, so 4 ranges have 3 of them. The counts are capped for the
    // loops to stay inside the arrays.
    for (int i = 0; i + 1 < ranges; ++i)
        to.noteThresholds[i] = from.noteThresholds[i];
    for (int i = 0; i < ranges; ++i)
    {
        const int nv = juce::jmin ((int) from.numVelocityRanges[i], stSampleSet::maxVelocityRanges);
        to.numVelocityRanges[i] = from.numVelocityRanges[i];
        for (int j = 0; j + 1 < nv; ++j)
            to.velocityThresholds[i][j] = from.velocityThresholds[i][j];
        for (int j = 0; j < nv; ++j)
            to.sampleMap[i][j] = from.sampleMap[i][j];
    }
    selectHalf (next);
}

void SampleSetManager::clearSampleSet()
{
    auto set = setTree();
    if (! set.isValid())
        return;
    // Going backwards keeps the remaining indices valid. Each removed sound passes through
    // valueTreeChildRemoved, which empties its slot.
    for (int i = set.getNumChildren(); --i >= 0;)
        set.removeChild (i, nullptr);
    set.setProperty (noteThresholdsId, juce::String(), nullptr);
    set.setProperty (velocityThresholdsId, "[]", nullptr);
    set.setProperty (sampleMapId, "[]", nullptr);
}

juce::String SampleSetManager::getName() const
{
    return setTree()[nameId].toString();
}

void SampleSetManager::setName (const juce::String& name)
{
    auto set = setTree();
    if (set.isValid())
        set.setPropertyExcludingListener (this, nameId, name, nullptr);
}
