/*
 * Keeps a song tree and one preset tree per part in step with the device tree, and saves the song
 * to the library. init binds the records, installs callbacks that carry device changes into song
 * and presets, copies the current device state once, and only then registers the manager as a
 * listener. From then on an edit to those trees reaches valueTreePropertyChanged, which pushes it
 * to the device while the instrument is connected. Loop data flows one way, from device to song.
 * Saving is started through the control record's callback.
 */
#include "content/editbuffer/SongEditBufferManager.h"

#include "content/records/ModifierEntry.h"
#include "content/records/MusicalNotes.h"
#include "content/records/SeekerEntry.h"
#include "foundation/DebugLog.h"
#include "foundation/FileNames.h"
#include "foundation/Pathfinder.h"

namespace
{
const juce::String logTag ("SongEditBuffer");

using P = LumoDeviceProperties;

/** Installs one mirror per parameter of a patch record, then lets the source
    hear its own tree. The destination is written unheard by itself, so a
    copied value never fires the destination's callbacks. */
template <typename Record>
void mirrorPatch (Record& source, Record& destination)
{
    // Each row of the parameter table holds an id and a pointer to the matching callback member,
    // so one loop wires the whole record. The id is captured by value but the destination by
    // reference: the destination record must stay at its address as long as the source can fire.
    for (const auto& row : Record::getParameters())
    {
        const juce::Identifier id = row.id;
        source.*(row.callback) = [&destination, id] (juce::uint8 value)
        { destination.setValue ((int) value, id, false); };
    }
    source.valueTree.addListener (&source);
}

template <typename Record>
void stopHearingOwnTree (Record& record)
{
    record.valueTree.removeListener (&record);
}

// Values other than groove and snap-to-grid become as-recorded, so an unknown number from a tree
// or the device does not pass through.
juce::uint8 toQuantize (const juce::var& value)
{
    const int q = value;
    return (juce::uint8) ((q == LumoQuantize::kQuantizeGroove || q == LumoQuantize::kQuantizeSnapToGrid)
                              ? q
                              : LumoQuantize::kQuantizeAsRecorded);
}

// Both push methods use this test, so a property added here is treated as part of the tuning for
// the song and for the presets.
bool isTuningProperty (const juce::Identifier& property)
{
    return property == TuningEntry::TuningId || property == TuningEntry::TuningPropertyId ||
           property == TuningEntry::KeyPropertyId || property == TuningEntry::OctavePropertyId ||
           property == TuningEntry::IntervalsPropertyId;
}

// Part data sits in one child per part, picked by its mode property. An invalid child yields an
// empty text, which the callers then store as the part's data.
juce::String partChildData (const juce::ValueTree& device, const juce::Identifier& type,
                            const juce::Identifier& modeProperty, const juce::Identifier& dataProperty,
                            LumoMode::ModeId part)
{
    return P::findPartChild (device, type, modeProperty, part).getProperty (dataProperty).toString();
}

/** Copies the source's properties and children; an unbound source empties the target. */
void copyWholeTree (juce::ValueTree& target, const juce::ValueTree& source)
{
    // The target node itself stays and only its contents change, so wrappers and listeners on the
    // target remain attached. Its children are new nodes, however, and anything bound to an old
    // child must be wrapped again.
    if (! target.isValid())
        return;
    if (source.isValid())
    {
        target.copyPropertiesAndChildrenFrom (source, nullptr);
        return;
    }
    target.removeAllProperties (nullptr);
    target.removeAllChildren (nullptr);
}
/** Replaces the list's children, last first, with one new record per text. */
template <typename Entry>
void rebuildList (ValueTreeWrapper& list, const juce::StringArray& texts,
                  void (Entry::*setData) (const juce::String&, bool))
{
    if (! list.isBound())
        return;
    while (list.valueTree.getNumChildren() > 0)
        list.valueTree.removeChild (list.valueTree.getNumChildren() - 1, nullptr);
    for (const auto& text : texts)
    {
        // The entry creates its own tree and is filled before it is appended, so listeners on the
        // list see one finished child arrive and no property changes. The tree is reference
        // counted and lives on in the list after the local entry is gone.
        Entry entry;
        entry.wrapOrCreate (juce::ValueTree());
        (entry.*setData) (text, true);
        list.valueTree.appendChild (entry.valueTree, nullptr);
    }
}
} // namespace

//==============================================================================
SongEditBufferManager::ModeObjects::ModeObjects (ModeId part) : modeId (part) {}

// Copies the device's current state for this part into its records. The manager calls it after the
// records are wrapped and before it listens to the preset, so the copy is not pushed back to the
// device as an edit.
void SongEditBufferManager::ModeObjects::init (LumoDeviceProperties& deviceState)
{
    if (preset.isBound())
        preset.valueTree.setProperty (MediaEntry::nameId, deviceState.getPresetName (modeId), nullptr);

    // Indexed by the mode id, so the order of this array must match the id values: drums, bass,
    // chords, lead.
    LumoLoopData* const loops[] = { &deviceState.drumsLoopData, &deviceState.bassLoopData, &deviceState.chordsLoopData,
                                    &deviceState.leadLoopData };
    copyWholeTree (loop.valueTree, loops[(size_t) modeId]->valueTree);

    if (modeId == LumoMode::Drums)
    {
        copyWholeTree (kitPatch.valueTree, deviceState.kitPatch.valueTree);
        // The copy replaced the kit's children: bind the voices to the new ones
        // so that the mirrors write into the trees the preset holds.
        if (kitPatch.isBound())
            kitPatch.wrap (kitPatch.valueTree);
    }
    else
    {
        // The null entry keeps the index equal to the mode id; drums took the other branch and do
        // not read it.
        LumoSynthPatch* const synths[] = { nullptr, &deviceState.bassSynthPatch, &deviceState.chordsSynthPatch,
                                           &deviceState.leadSynthPatch };
        copyWholeTree (synthPatch.valueTree, synths[(size_t) modeId]->valueTree);
    }

    const auto& node = deviceState.valueTree;
    bezierCurves.setBezierCurvesData (
        partChildData (node, P::BezierCurvesId, P::BezierCurvesModePropertyId, P::BezierCurvesDataPropertyId, modeId),
        true);
    gestureCurveAssignments.setGestureCurveAssignmentsData (
        partChildData (node, P::GestureCurveAssignmentsId, P::GestureCurveAssignmentsModePropertyId,
                       P::GestureCurveAssignmentsDataPropertyId, modeId),
        true);
    eventCurveAssignments.setEventCurveAssignmentsData (partChildData (node, P::EventCurveAssignmentsId,
                                                                       P::EventCurveAssignmentsModePropertyId,
                                                                       P::EventCurveAssignmentsDataPropertyId, modeId),
                                                        true);

    tuning.setMidiNotes (deviceState.getTuning (modeId), false);
    addModifierList (modifiers, deviceState.getRawModifierList (modeId));
    addSeekerList (seekers, deviceState.getRawSeekerList (modeId));
}

//==============================================================================
SongEditBufferManager::SongEditBufferManager()
{
    song.valueTree.setProperty (MediaEntry::nameId, editBufferSongName, nullptr);
}

SongEditBufferManager::~SongEditBufferManager()
{
    // The manager registers its listeners in init only, so without init there is nothing to take
    // back.
    if (! initialised)
        return;

    // The counterpart of the registrations in init: a listener added there needs its removal here,
    // or the tree would later call into a destroyed object.
    for (auto& part : modeObjects)
    {
        part.preset.valueTree.removeListener (this);
        part.tuning.valueTree.removeListener (this);
        stopHearingOwnTree (part.tuning);
    }
    song.valueTree.removeListener (this);
    stopHearingOwnTree (songTuning);

    // Every record below listens to a tree that outlives this manager.
    stopHearingOwnTree (device);
    for (auto* loop : { &device.drumsLoopData, &device.bassLoopData, &device.chordsLoopData, &device.leadLoopData })
        stopHearingOwnTree (*loop);
    for (auto* synth : { &device.bassSynthPatch, &device.chordsSynthPatch, &device.leadSynthPatch })
        stopHearingOwnTree (*synth);
    for (auto& pad : device.kitPatch.drumPatches)
        stopHearingOwnTree (pad);
    for (auto& cymbal : device.kitPatch.cymbalPatches)
        stopHearingOwnTree (cymbal);
    stopHearingOwnTree (device.kitPatch.shakerPatch);
    stopHearingOwnTree (control);
    stopHearingOwnTree (connection);
}

// Gives null for a mode without an entry, so callers that pass on a part from the device check the
// result first.
SongEditBufferManager::ModeObjects* SongEditBufferManager::findModeObjects (ModeId part)
{
    for (auto& objects : modeObjects)
        if (objects.modeId == part)
            return &objects;
    return nullptr;
}

// Looks at direct children only, which is where init appends the presets of the parts.
juce::Array<juce::ValueTree> SongEditBufferManager::getEditBufferPresetVTs (const juce::ValueTree& tree)
{
    juce::Array<juce::ValueTree> presets;
    for (const auto& child : tree)
        if (child.hasType (PresetEntry::PresetEntryId))
            presets.add (child);
    return presets;
}

//==============================================================================
void SongEditBufferManager::init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtime)
{
    jassert (! initialised);
    runtimeDeviceTree = runtime;
    // The song becomes a child of the runtime tree, as the presets do further down, so code that
    // holds the runtime tree can find them all there.
    runtimeDeviceTree.appendChild (song.valueTree, nullptr);

    connection.wrap (runtimeDeviceTree);
    // Connecting clears the flag and any other status sets it, so after a connect it stays false
    // until something sets it again.
    connection.onConnectedStatus = [this] (CommProperties::ConnectionStatus status)
    {
        control.setValue (status != CommProperties::Connected, SongEditBufferInterface::loadedOrSavedSinceConnectId,
                          false);
    };
    connection.valueTree.addListener (&connection);

    control.wrapOrCreate (runtimeDeviceTree);
    control.onLoadMetaDataFromLibrary = [this] { loadMetaDataFromLibrary(); };
    control.onSaveEditBufferToLibrary = [this] { saveEditBufferToLibrary(); };
    control.valueTree.addListener (&control);

    device.wrap (runtimeDeviceTree);
    songLibrary.wrap (runtimeDeviceTree);
    presetLibrary.wrap (runtimeDeviceTree);
    tuningLibrary.wrap (runtimeDeviceTree);

    songLibraryInterface.init (runtimeDeviceTree, persistentDeviceTree);

    // songTuning must be wrapped before its callbacks can be of use, but it starts to hear its
    // tree only at the end of init.
    songTuning.wrap (song.valueTree);
    setupEditBufferCallbacks();
    setupLumoPropertiesCallbacks();

    // The mirrors refer to the destination records and not to their trees, so they can be
    // installed before the loop below wraps those records. The indices pair each device record
    // with its part: 0 drums, 1 bass, 2 chords, 3 lead.
    setupLoopDataCallbacks (device.drumsLoopData, modeObjects[0].loop);
    for (int k = 0; k < LumoKitPatch::numDrums; ++k)
        setupDrumKitPatchCallbacks (device.kitPatch.drumPatches[(size_t) k],
                                    modeObjects[0].kitPatch.drumPatches[(size_t) k]);
    for (int k = 0; k < LumoKitPatch::numCymbals; ++k)
        setupDrumCymbalPatchCallbacks (device.kitPatch.cymbalPatches[(size_t) k],
                                       modeObjects[0].kitPatch.cymbalPatches[(size_t) k]);
    mirrorPatch (device.kitPatch.shakerPatch, modeObjects[0].kitPatch.shakerPatch);
    setupLoopDataCallbacks (device.bassLoopData, modeObjects[1].loop);
    setupSynthPatchCallbacks (device.bassSynthPatch, modeObjects[1].synthPatch);
    setupLoopDataCallbacks (device.chordsLoopData, modeObjects[2].loop);
    setupSynthPatchCallbacks (device.chordsSynthPatch, modeObjects[2].synthPatch);
    setupLoopDataCallbacks (device.leadLoopData, modeObjects[3].loop);
    setupSynthPatchCallbacks (device.leadSynthPatch, modeObjects[3].synthPatch);

    // Added once the device callbacks are all set, so none of them is missed when the first change
    // arrives.
    device.valueTree.addListener (&device);

    song.valueTree.setProperty (MediaEntry::nameId, device.valueTree.getProperty (P::SongNamePropertyId).toString(),
                                nullptr);
    // The round trip through float gives the same rounding as the onTempo callback: 120.1 is
    // stored as about 120.099998 on both paths, so a later report of the same tempo does not look
    // like a change.
    song.valueTree.setProperty (SongEntry::tempoId,
                                (double) (float) (double) device.valueTree.getProperty (P::TempoPropertyId, 120.0),
                                nullptr);

    for (auto& part : modeObjects)
    {
        // The loop is bound to the song's own mode node, while the other records of the part live
        // in its preset tree. Writes to loop data therefore arrive as song changes, and writes to
        // patch, curves, tuning and lists as preset changes.
        part.loop.wrap (song.getMode (part.modeId));
        // Only the wrapper goes out of scope at the end of the pass; part.preset shares the
        // reference-counted tree and keeps it alive.
        PresetEntry fresh (part.modeId);
        part.preset.wrap (fresh.valueTree);
        part.tuning.wrap (part.preset.valueTree);
        part.bezierCurves.wrap (part.preset.valueTree);
        part.gestureCurveAssignments.wrap (part.preset.valueTree);
        part.eventCurveAssignments.wrap (part.preset.valueTree);
        part.modifiers.wrap (part.preset.valueTree);
        part.seekers.wrap (part.preset.valueTree);
        if (part.modeId == LumoMode::Drums)
        {
            part.kitPatch.wrap (part.preset.getSynthOrKitPatch());
            part.tuning.setType ("percussion", true);
        }
        else
        {
            part.synthPatch.wrap (part.preset.getSynthOrKitPatch());
            part.tuning.setType ("tonal", true);
        }
        // Filled before it joins the runtime tree, so listeners there meet a complete preset.
        part.init (device);
        runtimeDeviceTree.appendChild (part.preset.valueTree, nullptr);
    }

    // A second wrapper for the song's tuning, used for values that come from the device. These
    // first writes happen before songTuning listens below, so they do not run its key and name
    // callbacks.
    songTuningFromDevice.wrap (song.valueTree);
    songTuningFromDevice.setRootNote ((juce::int8) (int) device.valueTree.getProperty (P::RootNotePropertyId), true);
    songTuningFromDevice.setScaleIndex ((juce::int8) (int) device.valueTree.getProperty (P::ScalePropertyId));

    // Registered last on purpose: the name, tempo, tuning and preset writes above would otherwise
    // come back through valueTreePropertyChanged and, when connected, mark the buffer as modified.
    song.valueTree.addListener (this);
    songTuning.valueTree.addListener (&songTuning);
    for (auto& part : modeObjects)
    {
        part.preset.valueTree.addListener (this);
        part.tuning.valueTree.addListener (this);
        part.tuning.valueTree.addListener (&part.tuning);
    }

    // The status callback runs only on a change, so the flag needs a first value from the status
    // as it is now.
    control.setValue (connection.getConnectionStatus() != CommProperties::Connected,
                      SongEditBufferInterface::loadedOrSavedSinceConnectId, false);
    // Tells the destructor that there are listeners to remove.
    initialised = true;
}

//==============================================================================
void SongEditBufferManager::setupSynthPatchCallbacks (LumoSynthPatch& source, LumoSynthPatch& destination)
{
    // The record type selects the parameter table, so this and the two methods below share one
    // template and differ only in their types.
    mirrorPatch (source, destination);
}

void SongEditBufferManager::setupDrumKitPatchCallbacks (LumoDrumPatch& source, LumoDrumPatch& destination)
{
    mirrorPatch (source, destination);
}

void SongEditBufferManager::setupDrumCymbalPatchCallbacks (LumoCymbalPatch& source, LumoCymbalPatch& destination)
{
    mirrorPatch (source, destination);
}

// Copies loop changes from the device record into the song's loop record. The callbacks hold the
// destination by reference, so it must outlive them, and the source starts to hear its tree only
// after they are all set.
void SongEditBufferManager::setupLoopDataCallbacks (LumoLoopData& source, LumoLoopData& destination)
{
    auto& d = destination;
    // Unsigned values keep their bits in the signed integer the tree stores.
    source.onWriteIndex = [&d] (juce::uint32 v) { d.setValue ((int) v, LumoLoopData::WriteIndexPropertyId, false); };
    // A start time of 4294967295, for example, is stored as -1, and a cast back to uint32 restores
    // it.
    source.onRecordStartTime = [&d] (juce::uint32 v)
    { d.setValue ((int) v, LumoLoopData::RecordStartTimePropertyId, false); };
    source.onRecordStopTime = [&d] (juce::uint32 v)
    { d.setValue ((int) v, LumoLoopData::RecordStopTimePropertyId, false); };
    source.onLastEventTime = [&d] (juce::uint32 v)
    { d.setValue ((int) v, LumoLoopData::LastEventTimePropertyId, false); };
    source.onNBars = [&d] (juce::uint16 v) { d.setValue ((int) v, LumoLoopData::NBarsPropertyId, false); };
    source.onEventData = [&d] (juce::String text) { d.setEventData (text); };
    source.onEventDataCrc = [&d] (juce::uint32 crc) { d.setEventDataCrc (crc); };
    source.valueTree.addListener (&source);
}

void SongEditBufferManager::addModifierList (ModifierList& list, const juce::StringArray& texts)
{
    rebuildList<ModifierEntry> (list, texts, &ModifierEntry::setModifierData);
}

void SongEditBufferManager::addSeekerList (SeekerList& list, const juce::StringArray& texts)
{
    rebuildList<SeekerEntry> (list, texts, &SeekerEntry::setSeekerData);
}

juce::String SongEditBufferManager::getTuningNameFromNotes (const juce::String& notes)
{
    // White space separates the notes and commas are merely stripped, so "48, 50, 52" gives three
    // notes but "48,50,52" a single token.
    const auto tokens = juce::StringArray::fromTokens (notes.removeCharacters (","), " \n\r\t", {});
    juce::StringArray words;
    for (const auto& token : tokens)
        if (token.isNotEmpty())
            words.add (token);
    const auto number = [&words] (int i) { return i < words.size() ? words[i].getIntValue() : 0; };
    // The name rests on two distances. "48 50 52 55 57 60" has 52 - 48 = 4 and 60 - 48 = 12, which
    // gives "Major Pentatonic"; "48 50 51 53 55 56 58" has 3 and 8, which gives "Minor". Missing
    // notes count as 0, so an empty text also gives "Minor".
    juce::String name = (number (2) - number (0) == 4) ? "Major" : "Minor";
    if (number (5) - number (0) == 12)
        name << " Pentatonic";
    return name;
}

//==============================================================================
void SongEditBufferManager::setupEditBufferCallbacks()
{
    songTuning.onKey = [this] (const juce::String& key)
    { device.setValue ((int) (juce::int8) MusicalNotes::getNote (key), P::RootNotePropertyId, false); };
    // The name is ignored: the device stores the scale as an index, which songTuning supplies.
    songTuning.onName = [this] (const juce::String&)
    { device.setValue (songTuning.getScaleIndex(), P::ScalePropertyId, false); };

    for (auto& part : modeObjects)
    {
        // Copied so that the callback carries the part's id by value and needs no reference to the
        // loop variable.
        const auto modeId = part.modeId;
        part.tuning.onTuning = [this, modeId] (const juce::String& notes)
        {
            // A one-off listener learns whether the state really changed, and
            // only then asks the instrument to reload the part's synth.
            LumoDeviceProperties probe (P::LumoDevicePropertiesId);
            probe.wrap (runtimeDeviceTree);
            probe.onTuning = [this] (ModeId, juce::String)
            { device.toggleValue (P::TriggerReloadSynthPartPropertyId, false); };
            probe.valueTree.addListener (&probe);
            // Tree listeners run inside the call that makes the change, so the probe has to listen
            // only for this one line. It must be removed before it goes out of scope.
            probe.setTuning (modeId, notes, true);
            probe.valueTree.removeListener (&probe);
        };
    }
}

// Carries device changes into the song and preset trees. Once init is done the manager listens to
// those trees, so while connected a changed value written here also passes through
// valueTreePropertyChanged, which sets the modified flag.
void SongEditBufferManager::setupLumoPropertiesCallbacks()
{
    device.onSongName = [this] (juce::String name) { song.valueTree.setProperty (MediaEntry::nameId, name, nullptr); };
    device.onTempo = [this] (float tempo) { song.valueTree.setProperty (SongEntry::tempoId, (double) tempo, nullptr); };
    device.onScale = [this] (juce::int8 scale) { songTuningFromDevice.setScaleIndex (scale); };
    device.onRootNote = [this] (juce::int8 root) { songTuningFromDevice.setRootNote (root, true); };
    device.onPresetName = [this] (ModeId part, juce::String name)
    {
        if (auto* objects = findModeObjects (part); objects != nullptr && objects->preset.isBound())
            objects->preset.valueTree.setProperty (MediaEntry::nameId, name, nullptr);
    };
    device.onQuantize = [this] (ModeId part, LumoQuantize::ml_quantizer_mode quantize)
    {
        // An invalid or foreign node fails the type check, so a part without a mode node in the
        // song is skipped.
        if (auto mode = song.getMode (part); mode.hasType (SongEntry::ModeId))
            mode.setProperty (SongEntry::quantizationModeId, (int) toQuantize ((int) quantize), nullptr);
    };
    // Shared by delay and reverb. The writer is a temporary wrapper around the preset's own patch
    // node, so the value lands in the preset even though the wrapper is dropped at once.
    const auto synthLevel = [this] (ModeId part, juce::uint8 value, const juce::Identifier& id)
    {
        auto* objects = findModeObjects (part);
        if (objects == nullptr || ! objects->preset.isBound())
            return;
        const auto patch = objects->preset.getSynthOrKitPatch();
        // A drum preset holds a kit patch at this place, so a level reported for drums ends here.
        if (! patch.hasType (LumoSynthPatch::SynthPatchId))
            return;
        LumoSynthPatch writer;
        writer.wrap (patch);
        writer.setValue ((int) value, id, false);
    };
    device.onDelay = [synthLevel] (ModeId part, juce::uint8 v)
    { synthLevel (part, v, LumoSynthPatch::DelayLevelPropertyId); };
    device.onReverb = [synthLevel] (ModeId part, juce::uint8 v)
    { synthLevel (part, v, LumoSynthPatch::ReverbLevelPropertyId); };
    device.onVolume = [this] (ModeId part, juce::uint8 volume)
    {
        if (auto mode = song.getMode (part); mode.hasType (SongEntry::ModeId))
            mode.setProperty (SongEntry::volumeId, (int) volume, nullptr);
    };
    device.onBezierCurves = [this] (ModeId part, juce::String text)
    {
        if (auto* objects = findModeObjects (part))
            objects->bezierCurves.setBezierCurvesData (text, true);
    };
    device.onGestureCurveAssignments = [this] (ModeId part, juce::String text)
    {
        if (auto* objects = findModeObjects (part))
            objects->gestureCurveAssignments.setGestureCurveAssignmentsData (text, true);
    };
    device.onEventCurveAssignments = [this] (ModeId part, juce::String text)
    {
        if (auto* objects = findModeObjects (part))
            objects->eventCurveAssignments.setEventCurveAssignmentsData (text, true);
    };
    device.onTuning = [this] (ModeId part, juce::String notes)
    {
        auto* objects = findModeObjects (part);
        if (objects == nullptr)
            return;
        // Drums take the notes alone. The other parts also get a name worked out from the notes,
        // since the device reports no tuning name here.
        objects->tuning.setMidiNotes (notes, true);
        if (part != LumoMode::Drums)
            objects->tuning.setName (getTuningNameFromNotes (notes), true);
    };
    // Builds the callback for one part. The lookup result is used without a null check, which
    // relies on modeObjects having an entry for each of the four parts named below.
    const auto modifiersInto = [this] (ModeId part)
    { return [this, part] (juce::StringArray texts) { addModifierList (findModeObjects (part)->modifiers, texts); }; };
    const auto seekersInto = [this] (ModeId part)
    { return [this, part] (juce::StringArray texts) { addSeekerList (findModeObjects (part)->seekers, texts); }; };
    device.onTriggerSendBassModifiers = modifiersInto (LumoMode::Bass);
    device.onTriggerSendChordsModifiers = modifiersInto (LumoMode::Chords);
    device.onTriggerSendDrumsModifiers = modifiersInto (LumoMode::Drums);
    device.onTriggerSendLeadModifiers = modifiersInto (LumoMode::Lead);
    device.onTriggerSendBassSeekers = seekersInto (LumoMode::Bass);
    device.onTriggerSendChordsSeekers = seekersInto (LumoMode::Chords);
    device.onTriggerSendDrumsSeekers = seekersInto (LumoMode::Drums);
    device.onTriggerSendLeadSeekers = seekersInto (LumoMode::Lead);
}

//==============================================================================
juce::String SongEditBufferManager::composeUnhandledPropertyText (const juce::String& tag, const juce::ValueTree& tree,
                                                                  const juce::Identifier& property)
{
    return "\r\n" + tag + " WARNING --- Unhandled property ----- Tree: \"" + tree.getType().toString() + "\", ID: \"" +
           property.toString() + "\"\r\n";
}

void SongEditBufferManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Edits made while not connected are not sent and leave the modified flag as it is.
    if (connection.getConnectionStatus() != CommProperties::Connected)
        return;

    // A listener on a tree also hears changes in its descendants, so the changed node may lie
    // anywhere below the song or a preset. The ancestor test decides which of the two push methods
    // handles it.
    if (tree == song.valueTree || tree.isAChildOf (song.valueTree))
    {
        pushSongChange (tree, property);
    }
    else
    {
        for (auto& part : modeObjects)
        {
            if (tree == part.preset.valueTree || tree.isAChildOf (part.preset.valueTree))
            {
                pushPresetChange (part, tree, property);
                // A node belongs to one preset at most, so the search can stop.
                break;
            }
        }
    }
    // Set for any property change heard while connected, including those that the push methods
    // ignore.
    control.setValue (true, SongEditBufferInterface::editBufferModifiedId, false);
}

void SongEditBufferManager::pushSongChange (juce::ValueTree& tree, const juce::Identifier& property)
{
    const bool isLevel =
        property == LumoSynthPatch::ReverbLevelPropertyId || property == LumoSynthPatch::DelayLevelPropertyId;
    // Properties of the song node itself end here; below this block the changed node is a
    // descendant, such as a mode, loop or tuning.
    if (tree == song.valueTree)
    {
        if (property == MediaEntry::nameId)
            device.setSongName (tree.getProperty (MediaEntry::nameId).toString());
        else if (property == SongEntry::tempoId)
            device.setValue ((float) (double) tree.getProperty (SongEntry::tempoId), P::TempoPropertyId, false);
        else if (! isLevel)
            composeUnhandledPropertyText ("Song Buffer", tree, property); // a development aid, logged nowhere
        return;
    }

    const bool isMode = tree.hasType (SongEntry::ModeId);
    // Only a mode node carries the name of its part, so for any other node the part is Invalid.
    const auto part =
        isMode ? LumoMode::getModeId (tree.getProperty (MediaEntry::nameId).toString()) : LumoMode::Invalid;
    if (property == SongEntry::volumeId)
    {
        device.setVolume (part, isMode ? (juce::uint8) (int) tree.getProperty (SongEntry::volumeId) : 0);
        // The command may already hold this value from the last volume change, and a tree does not
        // announce an unchanged property. The scope object makes the device announce it anyway, so
        // each volume change is followed by a command.
        const ValueTreeWrapper::ScopedAnnounceUnchanged announce (device);
        device.setValue (4, P::UpdateCommandPropertyId, false);
    }
    else if (property == SongEntry::quantizationModeId)
    {
        // Filtered by toQuantize, as in the onQuantize callback, so both directions agree on which
        // modes exist.
        const auto quantize = isMode ? toQuantize (tree.getProperty (SongEntry::quantizationModeId)) : 0;
        device.setQuantize (part, (LumoQuantize::ml_quantizer_mode) quantize);
    }
    else if (tree.hasType (LumoLoopData::LoopDataId) || tree.hasType (TuningEntry::TuningId) ||
             isTuningProperty (property) || property == TuningEntry::TranspositionTypePropertyId || isLevel)
    {
        // Loops are the instrument's own; key and scale travel through the tuning callbacks.
    }
    else
    {
        composeUnhandledPropertyText ("Song Buffer", tree, property);
    }
}

// Sends a change inside one part's preset to the device under that part's mode id. Patch
// parameters other than the reverb and delay levels have no branch here and are not sent.
void SongEditBufferManager::pushPresetChange (ModeObjects& part, juce::ValueTree& tree,
                                              const juce::Identifier& property)
{
    const auto presetName = part.preset.valueTree.getProperty (MediaEntry::nameId).toString();
    if (tree == part.preset.valueTree)
    {
        if (property == MediaEntry::nameId)
            device.setPresetName (part.modeId, presetName);
        else
            composeUnhandledPropertyText ("Preset Buffer", tree, property);
        return;
    }

    // A name change on a node below the preset sends the preset's own name. This is tested before
    // the tuning branch, so the name of a tuning node ends here and does not resend the notes.
    if (property == MediaEntry::nameId)
        device.setPresetName (part.modeId, presetName);
    else if (tree.hasType (TuningEntry::TuningId) || isTuningProperty (property))
        device.setTuning (part.modeId, part.tuning.valueTree.getProperty (TuningEntry::TuningPropertyId).toString(),
                          false);
    else if (property == TuningEntry::TranspositionTypePropertyId)
        return;
    else if (property == LumoSynthPatch::ReverbLevelPropertyId)
        device.setReverb (part.modeId, (juce::uint8) (int) part.synthPatch.valueTree.getProperty (property));
    else if (property == LumoSynthPatch::DelayLevelPropertyId)
        device.setDelay (part.modeId, (juce::uint8) (int) part.synthPatch.valueTree.getProperty (property));
    else
        composeUnhandledPropertyText ("Preset Buffer", tree, property);
}

//==============================================================================
juce::File SongEditBufferManager::getUserSongFolder()
{
    return Pathfinder (Pathfinder::userDocuments, "Common").getSongPath (false);
}

juce::File SongEditBufferManager::getSaveTarget (const juce::ValueTree& librarySong) const
{
    // A writable library song with the buffer's UUID is overwritten in place.
    if (librarySong.isValid())
        if (const auto own = MediaEntry (librarySong).getLocalFile(); own != juce::File())
            return own;

    // A new file is named after the song and its UUID, so two songs called "Demo" get different
    // files. Characters that file names do not allow are removed from the whole name.
    const auto name = song.valueTree.getProperty (MediaEntry::nameId).toString();
    const juce::Uuid uuid (song.valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto fileName = removeFileNameProhibitedCharacters (name + "_" + uuid.toString() + SongEntry::fileExtension);
    const auto current = song.getLocalFile();
    // A buffer that already has a file stays in that file's folder; otherwise it goes to the user
    // song folder.
    const auto folder = current != juce::File() ? current.getParentDirectory() : getUserSongFolder();
    return folder.getChildFile (fileName);
}

juce::Result SongEditBufferManager::saveEditBufferToLibrary()
{
    const juce::Uuid bufferUuid (song.valueTree.getProperty (MediaEntry::uuidId).toString());
    auto librarySong = songLibrary.findSong (bufferUuid);
    // Overwriting needs a library song with the buffer's UUID that is not read-only. In any other
    // case the buffer is saved as a new song with a new name and UUID.
    const bool overwrite = librarySong.isValid() && ! (bool) librarySong.getProperty (MediaEntry::readOnlyId);

    if (! overwrite)
    {
        // Drops a read-only match, so that getSaveTarget does not return that song's file.
        librarySong = {};
        auto base = song.valueTree.getProperty (MediaEntry::nameId).toString();
        if (base.isEmpty())
            base = TRANS ("New Song");
        const auto name = songLibrary.getNextAvailableSongName (base);
        // Returns before the buffer is touched: name, UUID and read-only flag are still the old
        // ones.
        if (name.isEmpty())
        {
            DebugLog (logTag, "ERROR --- no free song name for \"" + base + "\"");
            return juce::Result::fail ("No free song name for \"" + base + "\"");
        }
        // Name and UUID must be in the tree before getSaveTarget runs, because it builds the file
        // name from them.
        song.valueTree.setProperty (MediaEntry::nameId, name, nullptr);
        song.valueTree.setProperty (MediaEntry::uuidId, juce::Uuid().toString(), nullptr);
        song.valueTree.setProperty (MediaEntry::readOnlyId, false, nullptr);
    }

    const auto target = getSaveTarget (librarySong);
    auto result = juce::Result::ok();
    // The folder may not exist yet on a first save, so it is created before the write, and a
    // failure is reported with the folder's path.
    if (! Pathfinder::createPathIfMissing (target.getParentDirectory()))
        result = juce::Result::fail ("Cannot create the folder " + target.getParentDirectory().getFullPathName());
    else
        result = song.saveToDisk (target);

    // The buffer takes on the new file only after a successful write; after a failure it keeps its
    // former file, whose folder the next new save uses.
    if (result.wasOk())
        song.setFile (target);
    else
        DebugLog (logTag, "ERROR --- saving the edit buffer to \"" + target.getFullPathName() +
                              "\" failed: " + result.getErrorMessage());

    loadMetaDataFromLibrary();
    return result;
}

void SongEditBufferManager::loadMetaDataFromLibrary()
{
    const juce::Uuid uuid (song.valueTree.getProperty (MediaEntry::uuidId).toString());
    const auto librarySong = songLibrary.findSong (uuid);
    if (! librarySong.hasType (SongEntry::SongEntryId))
        return;
    // Which metadata of the library song should flow into the buffer is not
    // settled; the buffer keeps its own for now.
}
