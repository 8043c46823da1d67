/*
 * Carries out the song operations that span the instrument, the library and the edit buffer. A
 * save asks the user, pulls the instrument's song and then triggers the edit buffer's save; the
 * pull ends in either pullCompleted or pullAbandoned, whichever clears pullPending first. The
 * callbacks are stored under callbackLock and run outside it. init must bind the trees before a
 * pull or a save is started. Retuning, the tree CRC and activating a song are static and work only
 * on the trees they are given.
 */
#include "content/library/SongLibraryInterface.h"

#include "content/library/PresetEntry.h"
#include "content/records/MusicalNotes.h"
#include "content/records/TuningEntry.h"
#include "device/instances/PavonaLoadedSongs.h"
#include "device/state/LumoSynthPatch.h"
#include "foundation/ValueTreeHelpers.h"

SongLibraryInterface::SongLibraryInterface() = default;

SongLibraryInterface::~SongLibraryInterface()
{
    // Pending work is dropped: a pull that completes later, or a save the
    // user confirms later, finds nothing to run.
    lifetime.reset();
    pullPending = false;
    {
        std::lock_guard<std::mutex> guard (callbackLock);
        onPullComplete = nullptr;
        onSaveStarted = nullptr;
        onSaveFinished = nullptr;
    }
    // The callbacks set in init capture this, so the wrappers stop listening before the members
    // go.
    runtimeRoot.valueTree.removeListener (&runtimeRoot);
    deviceProperties.valueTree.removeListener (&deviceProperties);
    commProperties.valueTree.removeListener (&commProperties);
}

void SongLibraryInterface::init (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree&)
{
    runtimeTree = runtimeDeviceTree;
    tuningLibrary.wrap (runtimeTree);

    // The quit request is announced on the runtime root, an ancestor of the device tree, so it is
    // looked up from there. Here and below, a wrapper is bound and given its callback before it
    // starts to listen.
    runtimeRoot.wrap (ValueTreeHelpers::getParentOfType (runtimeTree, RuntimeRootProperties::RuntimeRootPropertiesId));
    runtimeRoot.onSystemRequestedQuit = [this]
    {
        // The flag is read when the request comes: once a pull has completed or been abandoned, a
        // new request is left unanswered here and no longer vetoed.
        if (pullPending)
            runtimeRoot.setValue ((int) RuntimeRootProperties::QuitState (0),
                                  RuntimeRootProperties::PreferredQuitStatePropertyId, false);
    };
    runtimeRoot.valueTree.addListener (&runtimeRoot);

    deviceProperties.wrap (runtimeTree);
    deviceProperties.onTriggerSongPullComplete = [this] { pullCompleted(); };
    deviceProperties.valueTree.addListener (&deviceProperties);

    songLibrary.wrap (runtimeTree);
    presetLibrary.wrap (runtimeTree);
    editBuffer.wrap (runtimeTree);

    commProperties.wrap (runtimeTree);
    // A pull that can no longer complete must not keep the quit veto or a
    // progress display up for good.
    commProperties.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        if (status != CommProperties::Connected)
            pullAbandoned();
    };
    commProperties.valueTree.addListener (&commProperties);
}

void SongLibraryInterface::pullCompleted()
{
    // The exchange lets one caller through for each pull. A second completion, or one that comes
    // after the connection was lost, finds false and does nothing.
    if (! pullPending.exchange (false))
        return;
    // Copied under the lock but run after its release: the continuation of a save takes
    // callbackLock itself, and std::mutex cannot be locked twice by one thread.
    Callback continuation;
    {
        std::lock_guard<std::mutex> guard (callbackLock);
        continuation = onPullComplete;
    }
    if (continuation)
        continuation();
}

void SongLibraryInterface::pullAbandoned()
{
    if (! pullPending.exchange (false))
        return;
    Callback finished;
    {
        std::lock_guard<std::mutex> guard (callbackLock);
        // The continuation is dropped, so a save whose pull failed never reaches the edit buffer's
        // save. Only the finish callback runs, so that what the start callback began can be ended.
        onPullComplete = nullptr;
        finished = onSaveFinished;
    }
    if (finished)
        finished();
}

void SongLibraryInterface::doAsyncPullFromDevice (Callback continuation)
{
    {
        // Stored before pullPending is set: from then on a completion on the send thread may take
        // the continuation.
        std::lock_guard<std::mutex> guard (callbackLock);
        onPullComplete = std::move (continuation);
    }
    pullPending = true;

    // Nothing can answer: the pull ends at once, with its failure. Left
    // pending it would wait for a change of the status that may never come,
    // and keep the quit veto up all that time.
    if (commProperties.getConnectionStatus() != CommProperties::Connected)
    {
        pullAbandoned();
        return;
    }

    LumoDeviceProperties device (LumoDeviceProperties::LumoDevicePropertiesId);
    device.wrap (runtimeTree);
    // The order matters: the request is made inside the UI lock, and the completion that leads to
    // pullCompleted is queued after it, so that the continuation does not get ahead of the
    // request.
    device.setValue (true, LumoDeviceProperties::DeviceUiLockPropertyId, false);
    device.toggleValue (LumoDeviceProperties::RequestSongDataPropertyId, false);
    device.setValue (false, LumoDeviceProperties::DeviceUiLockPropertyId, false);
    device.toggleValue (LumoDeviceProperties::QueueSongPullCompletePropertyId, false);

    // From here on saveSongFromEditBuffer no longer asks before overwriting a song of the same
    // name. An attempt without a connection returns above and does not set this.
    editBuffer.setValue (true, SongEditBufferInterface::loadedOrSavedSinceConnectId, false);
}

void SongLibraryInterface::saveSongFromEditBuffer (
    std::function<void (std::function<void (bool)>)> askToSave, Callback start,
    std::function<void (const juce::String&, Callback, Callback)> askToOverwrite, Callback finish)
{
    {
        std::lock_guard<std::mutex> guard (callbackLock);
        onSaveStarted = std::move (start);
        onSaveFinished = std::move (finish);
    }

    // The part of a save that follows the user's consent, run either directly or as the answer to
    // the overwrite question. It announces the start, pulls the song and leaves the rest to the
    // continuation.
    const auto save = [this, alive = std::weak_ptr<bool> (lifetime)]
    {
        if (alive.expired())
            return;
        Callback started;
        {
            std::lock_guard<std::mutex> guard (callbackLock);
            started = onSaveStarted;
        }
        if (started)
            started();
        doAsyncPullFromDevice (
            [this]
            {
                // Reached only through pullCompleted, so the edit buffer's save is triggered after
                // the pull and before the finish callback.
                editBuffer.toggleValue (SongEditBufferInterface::saveEditBufferToLibraryId, false);
                Callback finished;
                {
                    std::lock_guard<std::mutex> guard (callbackLock);
                    finished = onSaveFinished;
                }
                if (finished)
                    finished();
            });
    };

    if (! askToSave)
        return;
    askToSave (
        [this, save, askToOverwrite] (bool decision)
        {
            // A refusal ends here: neither the start nor the finish callback runs.
            if (! decision)
                return;
            // The song held on the runtime device tree as it stands before the pull; its name is
            // what is compared with the library.
            const SongEntry song (runtimeTree);
            const auto name = song.valueTree.getProperty (MediaEntry::nameId).toString();
            bool taken = false;
            for (const auto& other : songLibrary.valueTree)
                taken = taken || other.getProperty (MediaEntry::nameId).toString() == name;
            const bool loadedOrSaved =
                editBuffer.valueTree.getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId);
            // With "Groove" in the library and the flag false, the question is asked; with the
            // flag true, or without an askToOverwrite function, the save goes ahead. The empty
            // second callback means that declining does nothing.
            if (taken && ! loadedOrSaved && askToOverwrite)
                askToOverwrite (name, save, [] {});
            else
                save();
        });
}

void SongLibraryInterface::updateSongTuning (SongEntry& song, juce::int8 scaleIndex, const juce::String& rootNote,
                                             const juce::ValueTree& tuningLibraryTree,
                                             const juce::Array<juce::ValueTree>& presets)
{
    TuningLibrary library;
    library.wrap (tuningLibraryTree);
    // Index 1 selects the minor scale; any other value, negative ones included, gives major.
    const juce::String scaleName (scaleIndex == 1 ? "Natural Minor" : "Major");
    const auto libraryTuning = library.getTuningEntry (TuningLibrary::TonalCategoryString, scaleName);

    TuningEntry songTuning;
    songTuning.wrap (song.valueTree.getChildWithName (TuningEntry::TuningId));

    const int note = MusicalNotes::getNote (rootNote);
    const auto& notes = MusicalNotes::getNotes();
    // An unknown root note gives an empty key instead of an index outside the list.
    const auto key = note >= 0 && note < notes.size() ? notes[note] : juce::String();

    songTuning.setKey (key, true);
    songTuning.setName (libraryTuning.getProperty (TuningEntry::NamePropertyId).toString(), true);
    songTuning.setScaleIntervals (libraryTuning.getProperty (TuningEntry::IntervalsPropertyId).toString(), true);

    // Drums are left out, so a drum preset in the list keeps its notes. The song's key and scale
    // are set before this loop because the transposition reads them; all presets of a part are
    // retuned, and those without a tuning are skipped.
    for (int part = LumoMode::Bass; part <= LumoMode::Lead; ++part)
    {
        for (const auto& preset : presets)
        {
            if (LumoMode::getModeId (preset.getProperty (PresetEntry::modeId).toString()) != part)
                continue;
            TuningEntry presetTuning;
            presetTuning.wrap (preset.getChildWithName (TuningEntry::TuningId));
            if (! presetTuning.isBound())
                continue;
            presetTuning.setMidiNotes (
                TuningEntry::getTransposedTuning (presetTuning.valueTree, songTuning.valueTree, tuningLibraryTree),
                true);
        }
    }
}

juce::uint32 SongLibraryInterface::getTreeCrc (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    juce::uint32 crc = 0;
    const auto* bytes = static_cast<const juce::uint8*> (stream.getData());
    for (size_t i = 0; i < stream.getDataSize(); ++i)
    {
        // The single byte 0x01 gives 0x77073096. As the start value is 0, leading zero bytes leave
        // the CRC at 0.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

void SongLibraryInterface::activateSongOnPavona (const SongEntry& song, const juce::ValueTree& runtimeDeviceTree)
{
    LumoDeviceProperties device (LumoDeviceProperties::LumoDevicePropertiesId);
    device.wrap (runtimeDeviceTree);

    const juce::URL url (song.valueTree.getProperty (MediaEntry::urlId).toString());
    const auto fileName = url.getFileName();
    // The first child is the first song slot, the same slot 0 that is assigned and selected below.
    if (device.loadedSongs.valueTree.getNumChildren() > 0)
        device.loadedSongs.valueTree.getChild (0).setProperty (PavonaLoadedSongs::SongFilenamePropertyId, fileName,
                                                               nullptr);
    {
        // The value is often 0 already, and setting it again would be no change: announcing it
        // anyway lets a second song be loaded into the same slot.
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (device);
        device.setValue (0, LumoDeviceProperties::AssignSongToSlotPropertyId, false);
    }
    {
        ValueTreeWrapper::ScopedAnnounceUnchanged announce (device);
        device.setValue (0, LumoDeviceProperties::SetSelectedSongSlotPropertyId, false);
    }
    const auto songName = song.valueTree.getProperty (MediaEntry::nameId).toString();
    device.setSongName (songName);

    const bool fromDevice = song.isFromDevice();
    // A song from the instrument may be a placeholder that holds only the defaults, such as tempo
    // 120, so its tempo and tuning are not sent.
    if (! fromDevice)
    {
        device.setValue ((float) (double) song.valueTree.getProperty (SongEntry::tempoId),
                         LumoDeviceProperties::TempoPropertyId, false);
        TuningEntry tuning;
        tuning.wrap (song.valueTree.getChildWithName (TuningEntry::TuningId));
        device.setValue (tuning.getScaleIndex(), LumoDeviceProperties::ScalePropertyId, false);
        device.setValue (MusicalNotes::getNote (tuning.getKey()), LumoDeviceProperties::RootNotePropertyId, false);
    }

    PresetLibrary library;
    library.wrap (runtimeDeviceTree);
    for (int p = LumoMode::Drums; p <= LumoMode::Lead; ++p)
    {
        const auto part = (LumoMode::ModeId) p;
        if (fromDevice)
        {
            // The presets of such a song are not looked up in the library; each part is given the
            // song's name instead.
            device.updatePresetMetadata (songName, part);
            continue;
        }

        const PresetList list (library.getPresetList (part));
        const PresetEntry preset (list.findPreset (song.getPresetUUID (part)));
        const auto patch = preset.getSynthOrKitPatch();
        // A patch that is not a synth patch counts as part 0, the drums. The part is taken from
        // the patch itself, not from the loop.
        const int patchPart = patch.hasType (LumoSynthPatch::SynthPatchId)
                                  ? (int) LumoMode::getModeId (LumoSynthPatch::getMode (patch))
                                  : 0;

        const auto soundPreset = patch.getParent();
        if (soundPreset.hasProperty (MediaEntry::nameId) && patchPart >= 0)
            device.setPresetName ((LumoMode::ModeId) patchPart,
                                  soundPreset.getProperty (MediaEntry::nameId).toString());

        // The list may be short: pad it to the four parts. A patch whose mode
        // names no part, or a preset not in the library, changes no value.
        auto crcs = device.getPresetCrcs();
        // With four parts, a list of {a, b} becomes {a, b, 0, 0}. It is read anew for each part,
        // so the CRCs set in earlier rounds are kept.
        crcs.resize ((size_t) LumoDeviceProperties::numPresetCrcs, 0);
        if (patch.isValid() && patchPart >= 0 && patchPart < LumoDeviceProperties::numPresetCrcs)
        {
            // Covers the patch's own tree only: the preset's name sits on the parent, so renaming
            // the preset leaves the CRC as it is.
            crcs[(size_t) patchPart] = getTreeCrc (patch);
            device.setPresetCrcs (crcs);
        }

        device.updatePresetMetadata (preset.valueTree.getProperty (MediaEntry::nameId).toString(), part);
    }

    // Comes last, so that the slot, names, CRCs and metadata are all in place when the load is
    // marked complete.
    device.toggleValue (LumoDeviceProperties::QueueLoadSongCompletePropertyId, true);
}
