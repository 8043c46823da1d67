/*
 * Checks the edit buffer as a two-way mirror between the instrument's state tree and the song
 * being edited. Rig builds a runtime tree, lets the manager add its song, control record and
 * presets to it, and then listens to the same tree to record what a command layer would hear.
 * Tests write on one side and read the other: state changes must reach the song once, and song
 * edits must reach the state only while connected. The last tests save the buffer to disk, load
 * the file again and compare, or make the save fail.
 */
#include "content/editbuffer/SongEditBufferManager.h"
#include "support/DeviceContentTrees.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

namespace
{
using P = LumoDeviceProperties;
using M = SongEditBufferManager;

/** Counts property changes below a set of edit-buffer nodes. */
struct ChangeCounter : juce::ValueTree::Listener
{
    // JUCE ties a listener to the ValueTree object it was added to, not to the shared data behind
    // it. The counter therefore keeps its own handle and removes itself from that same one.
    explicit ChangeCounter (juce::ValueTree root) : tree (root) { tree.addListener (this); }
    ~ChangeCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override
    {
        // A change counts when it hits a watched node or anything below it at any depth. Returning
        // at the first match keeps one change from being counted twice when watched trees are
        // nested.
        for (const auto& watched : watchedTrees)
            if (changed == watched || changed.isAChildOf (watched))
            {
                ++count;
                return;
            }
    }
    juce::ValueTree tree;
    juce::Array<juce::ValueTree> watchedTrees;
    int count = 0;
};

/** A runtime device tree as the device instance prepares it, with the
    instrument's state written as the link writes it, and the edit buffer. */
struct Rig : DeviceContentTrees::Device
{
    juce::ValueTree persistent { "PavonaType" };
    // A second wrapper around the same runtime tree, separate from the state the tests write
    // through, so its callbacks show changes from either side.
    P heard { P::LumoDevicePropertiesId };
    // Held by pointer so that it can be made after the beforeInit hook and destroyed before the
    // trees it works on.
    std::unique_ptr<M> manager;
    juce::StringArray events;

    explicit Rig (bool connected, const std::function<void (Rig&)>& beforeInit = {}) : Device (connected)
    {
        // Runs while no manager exists yet, so values written here can only reach the song through
        // init, not through change notifications.
        if (beforeInit)
            beforeInit (*this);

        manager = std::make_unique<M>();
        manager->init (persistent, runtime);

        // What the command layer would hear of the pushes.
        heard.wrap (runtime);
        heard.onTempo = [this] (float t) { events.add ("tempo " + juce::String (t, 2)); };
        heard.onRootNote = [this] (juce::int8 r) { events.add ("rootNote " + juce::String ((int) r)); };
        heard.onScale = [this] (juce::int8 s) { events.add ("scale " + juce::String ((int) s)); };
        heard.onTuning = [this] (LumoMode::ModeId p, juce::String t)
        { events.add ("tuning " + juce::String ((int) p) + " " + t); };
        heard.onTriggerReloadSynthPart = [this] { events.add ("reloadSynthPart"); };
        heard.onVolume = [this] (LumoMode::ModeId p, juce::uint8 v)
        { events.add ("volume " + juce::String ((int) p) + " " + juce::String ((int) v)); };
        heard.onUpdateCommand = [this] (juce::uint8 c) { events.add ("updateCommand " + juce::String ((int) c)); };
        heard.onQuantize = [this] (LumoMode::ModeId p, LumoQuantize::ml_quantizer_mode q)
        { events.add ("quantize " + juce::String ((int) p) + " " + juce::String ((int) q)); };
        // Added after init, so the writes made while the buffer is built do not show up in the
        // events.
        heard.valueTree.addListener (&heard);
    }

    ~Rig()
    {
        // The callbacks capture this Rig and append to its events, so they are cut off before the
        // manager is torn down and any member goes away.
        heard.valueTree.removeListener (&heard);
        manager.reset();
    }

    // Returns the events heard since the last call and clears them, so each expectation covers
    // just the steps before it. An empty text means that nothing was heard.
    juce::String take()
    {
        const auto text = events.joinIntoString (", ");
        events.clear();
        return text;
    }

    juce::ValueTree song() const { return manager->getEditBufferSong().valueTree; }
    // The pointer is used without a check, so the id has to be one of the four parts the manager
    // keeps objects for.
    M::ModeObjects& part (LumoMode::ModeId id) { return *manager->findModeObjects (id); }
    juce::ValueTree control() const
    {
        // The returned tree is a handle to the shared node: setting a property on it changes the
        // real control record and notifies the manager's listeners.
        return runtime.getChildWithName (SongEditBufferInterface::SongEditBufferInterfaceId);
    }
    bool modified() const { return control().getProperty (SongEditBufferInterface::editBufferModifiedId); }
};

TEST (SongEditBufferManager, InitBuildsTheSongControlRecordAndFourPresetsInOrder)
{
    // Not connected, with a name and tempo already in the state, to show that init copies existing
    // values and does not wait for a change.
    Rig rig (false,
             [] (Rig& r)
             {
                 r.state.setValue (juce::String ("Groove"), P::SongNamePropertyId, true);
                 r.state.valueTree.setProperty (P::TempoPropertyId, 97.123456789, nullptr);
             });
    const auto& runtime = rig.runtime;
    // The order among the siblings is fixed: the song, then the control record at +1, then the
    // presets for Drums, Bass, Chords and Lead at +2 to +5.
    const int songAt = runtime.indexOf (rig.song());
    ASSERT_GE (songAt, 0);
    EXPECT_TRUE (runtime.getChild (songAt + 1).hasType (SongEditBufferInterface::SongEditBufferInterfaceId));
    const char* modes[] = { "Drums", "Bass", "Chords", "Lead" };
    const auto presets = M::getEditBufferPresetVTs (runtime);
    ASSERT_EQ (presets.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (runtime.getChild (songAt + 2 + i), presets[i]);
        EXPECT_EQ (presets[i].getProperty (PresetEntry::modeId).toString(), modes[i]);
    }
    EXPECT_EQ (rig.song().getProperty (MediaEntry::nameId).toString(), "Groove");
    // The tempo passes through a float on its way, so the expected value is the float widened back
    // to double, not the double that was written.
    EXPECT_EQ ((double) rig.song().getProperty (SongEntry::tempoId), (double) 97.123456789f);
    EXPECT_TRUE ((bool) rig.control().getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));
    EXPECT_FALSE (rig.modified());

    Rig connected (true);
    // While connected the flag starts false, because nothing has been loaded or saved since
    // connecting. Losing the connection sets it to true, and neither step marks the buffer as
    // modified.
    EXPECT_FALSE ((bool) connected.control().getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));
    connected.comm.setConnectionStatus (CommProperties::NotConnected, true);
    EXPECT_TRUE ((bool) connected.control().getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));
    EXPECT_FALSE (connected.modified());
}

TEST (SongEditBufferManager, EveryPatchAndLoopPropertyOfTheInstrumentIsMirroredOnce)
{
    Rig rig (false);
    // Listens at the runtime root but counts only the song and the four presets, so the writes to
    // the instrument's own records do not add to the count.
    ChangeCounter counter (rig.runtime);
    counter.watchedTrees.add (rig.song());
    counter.watchedTrees.addArray (M::getEditBufferPresetVTs (rig.runtime));

    // Each pair: the instrument's record and the edit-buffer record it must reach.
    struct Pair
    {
        // The holder is the watched tree that the destination must hang under; for patches that is
        // the part's preset, for loops the song.
        juce::ValueTree source, destination, holder;
        std::vector<juce::Identifier> ids;
    };
    std::vector<Pair> pairs;
    // Generic because each patch type has its own parameter table; all it needs is rows with an
    // id.
    const auto idsOf = [] (const auto& table)
    {
        std::vector<juce::Identifier> ids;
        for (const auto& row : table)
            ids.push_back (row.id);
        return ids;
    };
    auto& drums = rig.part (LumoMode::Drums);
    for (int k = 0; k < LumoKitPatch::numDrums; ++k)
        pairs.push_back ({ rig.state.kitPatch.drumPatches[(size_t) k].valueTree,
                           drums.kitPatch.drumPatches[(size_t) k].valueTree, drums.preset.valueTree,
                           idsOf (LumoDrumPatch::getParameters()) });
    for (int k = 0; k < LumoKitPatch::numCymbals; ++k)
        pairs.push_back ({ rig.state.kitPatch.cymbalPatches[(size_t) k].valueTree,
                           drums.kitPatch.cymbalPatches[(size_t) k].valueTree, drums.preset.valueTree,
                           idsOf (LumoCymbalPatch::getParameters()) });
    pairs.push_back ({ rig.state.kitPatch.shakerPatch.valueTree, drums.kitPatch.shakerPatch.valueTree,
                       drums.preset.valueTree, idsOf (LumoShakerPatch::getParameters()) });
    const std::pair<LumoSynthPatch*, LumoMode::ModeId> synths[] = { { &rig.state.bassSynthPatch, LumoMode::Bass },
                                                                    { &rig.state.chordsSynthPatch, LumoMode::Chords },
                                                                    { &rig.state.leadSynthPatch, LumoMode::Lead } };
    for (const auto& [source, id] : synths)
        pairs.push_back ({ source->valueTree, rig.part (id).synthPatch.valueTree, rig.part (id).preset.valueTree,
                           idsOf (LumoSynthPatch::getParameters()) });
    // Only the numeric loop properties are listed, since the shared loop below writes integers.
    // The event data and its checksum are texts and are written separately.
    const std::vector<juce::Identifier> loopTimes {
        LumoLoopData::WriteIndexPropertyId, LumoLoopData::RecordStartTimePropertyId,
        LumoLoopData::RecordStopTimePropertyId, LumoLoopData::LastEventTimePropertyId, LumoLoopData::NBarsPropertyId
    };
    LumoLoopData* const loops[] = { &rig.state.drumsLoopData, &rig.state.bassLoopData, &rig.state.chordsLoopData,
                                    &rig.state.leadLoopData };
    for (int p = 0; p < 4; ++p)
        pairs.push_back (
            { loops[p]->valueTree, rig.part ((LumoMode::ModeId) p).loop.valueTree, rig.song(), loopTimes });

    int mirrored = 0;
    for (auto& pair : pairs)
    {
        // The counter sees only what lies below the watched trees, so a detached destination would
        // make the change counts meaningless.
        ASSERT_TRUE (pair.destination.isAChildOf (pair.holder));
        int value = 1;
        for (const auto& id : pair.ids)
        {
            const int before = counter.count;
            pair.source.setProperty (id, value, nullptr);
            EXPECT_EQ ((int) pair.destination.getProperty (id), value) << id.toString();
            // Exactly one change per write: none would mean a property that is not mirrored, two
            // would mean it was handled twice or written back.
            EXPECT_EQ (counter.count - before, 1) << id.toString();
            // Values run from 1 to 250 and start over, as 250 % 250 + 1 = 1. They are never zero,
            // fit in eight bits and differ between neighbouring properties, so a value that lands
            // under the wrong id shows up.
            value = value % 250 + 1;
            ++mirrored;
        }
    }
    // The loops' texts make up the 28 loop mirrors with the five numbers.
    for (int p = 0; p < 4; ++p)
    {
        loops[p]->valueTree.setProperty (LumoLoopData::EventDataPropertyId, "AAEC" + juce::String (p), nullptr);
        // The checksum is hexadecimal text that arrives without its leading zeros and in lower
        // case: for part 0, 00AB12C0 becomes ab12c0.
        loops[p]->valueTree.setProperty (LumoLoopData::EventDataCrcPropertyId, "00AB12C" + juce::String (p), nullptr);
        const auto loop = rig.part ((LumoMode::ModeId) p).loop.valueTree;
        EXPECT_EQ (loop.getProperty (LumoLoopData::EventDataPropertyId).toString(), "AAEC" + juce::String (p));
        EXPECT_EQ (loop.getProperty (LumoLoopData::EventDataCrcPropertyId).toString(), "ab12c" + juce::String (p));
        mirrored += 2;
    }
    // Four loops with seven properties make 28, so the patches account for the other 469. The
    // total changes when a parameter table gains or loses a row, and has to be updated with it.
    EXPECT_EQ (mirrored, 497);

    struct Conversion
    {
        juce::ValueTree source, destination;
        juce::Identifier id;
        juce::var written, expected;
    };
    // Values are narrowed to the width of their field: 300 keeps its low eight bits and becomes
    // 44, 4294967295 becomes -1 as a signed 32-bit number, and 65537 (0x10001) becomes 1. The
    // checksum must treat its top bit as plain data, so ffffffff stays as it is.
    const Conversion conversions[] = {
        { rig.state.bassSynthPatch.valueTree, rig.part (LumoMode::Bass).synthPatch.valueTree, "osc1Mix", 300, 44 },
        { rig.state.leadLoopData.valueTree, rig.part (LumoMode::Lead).loop.valueTree,
          LumoLoopData::WriteIndexPropertyId, (juce::int64) 4294967295LL, -1 },
        { rig.state.bassLoopData.valueTree, rig.part (LumoMode::Bass).loop.valueTree, LumoLoopData::NBarsPropertyId,
          65537, 1 },
        { rig.state.chordsLoopData.valueTree, rig.part (LumoMode::Chords).loop.valueTree,
          LumoLoopData::EventDataCrcPropertyId, "00AB12CD", "ab12cd" },
        { rig.state.chordsLoopData.valueTree, rig.part (LumoMode::Chords).loop.valueTree,
          LumoLoopData::EventDataCrcPropertyId, "ffffffff", "ffffffff" },
    };
    for (const auto& c : conversions)
    {
        // setProperty needs a non-const tree. The copy is only another handle, so the write still
        // reaches the instrument's record.
        auto source = c.source;
        source.setProperty (c.id, c.written, nullptr);
        // Compared as text so that numbers and checksums can share one table.
        EXPECT_EQ (c.destination.getProperty (c.id).toString(), c.expected.toString()) << c.id.toString();
    }

    // Pad 3 only; the mode of a synth patch and the mixer do not travel.
    for (int k = 0; k < LumoKitPatch::numDrums; ++k)
        rig.state.kitPatch.drumPatches[(size_t) k].valueTree.setProperty ("tailDecay", 5, nullptr);
    // All pads were set to 5 first, so a mirror that mixed up the pad index would leave 17 in the
    // wrong place.
    rig.state.kitPatch.drumPatches[3].valueTree.setProperty ("tailDecay", 17, nullptr);
    for (int k = 0; k < LumoKitPatch::numDrums; ++k)
        EXPECT_EQ ((int) drums.kitPatch.drumPatches[(size_t) k].valueTree.getProperty ("tailDecay"), k == 3 ? 17 : 5);
    const int before = counter.count;
    rig.state.mixerPatch.valueTree.setProperty ("masterLevel", 9, nullptr);
    rig.state.bassSynthPatch.valueTree.setProperty (LumoSynthPatch::ModePropertyId, "Lead", nullptr);
    EXPECT_EQ (counter.count, before);
    EXPECT_FALSE (rig.modified()); // not connected: copied, not flagged
}

TEST (SongEditBufferManager, SongAndPartSettingsOfTheInstrumentFollowWithTheirConversions)
{
    Rig rig (false);
    auto& s = rig.state;
    s.setValue (juce::String ("Night"), P::SongNamePropertyId, true);
    s.setValue (95.5f, P::TempoPropertyId, true);
    EXPECT_EQ (rig.song().getProperty (MediaEntry::nameId).toString(), "Night");
    EXPECT_EQ ((double) rig.song().getProperty (SongEntry::tempoId), 95.5);

    const auto songTuning = rig.song().getChildWithName (TuningEntry::TuningId);
    // Root notes wrap at the octave: 14 % 12 = 2, which is D. The wrapped number is also written
    // back, so the state itself reads 2 afterwards.
    s.setValue (14, P::RootNotePropertyId, true);
    EXPECT_EQ (songTuning.getProperty (TuningEntry::KeyPropertyId).toString(), "D");
    EXPECT_EQ ((int) s.valueTree.getProperty (P::RootNotePropertyId), 2);
    s.setValue (1, P::ScalePropertyId, true);
    EXPECT_EQ (songTuning.getProperty (TuningEntry::NamePropertyId).toString(), "Natural Minor");
    // A scale of 2 ends up as 0 in the state, and the song's tuning gets a major name.
    s.setValue (2, P::ScalePropertyId, true);
    EXPECT_TRUE (songTuning.getProperty (TuningEntry::NamePropertyId).toString().contains ("Major"));
    EXPECT_EQ ((int) s.valueTree.getProperty (P::ScalePropertyId), 0);

    // Wraps the song anew on each call and returns the node of one part, where the song keeps that
    // part's volume and quantization.
    const auto mode = [&rig] (LumoMode::ModeId p) { return SongEntry (rig.song()).getMode (p); };
    // Mode 3 is stored as 0, the others as they are. The last pair goes from 2 back to 0, so a
    // zero is also shown to replace an earlier value.
    for (const auto& [written, stored] : std::vector<std::pair<int, int>> { { 3, 0 }, { 1, 1 }, { 2, 2 }, { 0, 0 } })
    {
        s.setQuantize (LumoMode::Lead, (LumoQuantize::ml_quantizer_mode) written);
        EXPECT_EQ ((int) mode (LumoMode::Lead).getProperty (SongEntry::quantizationModeId), stored) << written;
    }
    s.setVolume (LumoMode::Chords, 77);
    EXPECT_EQ ((int) mode (LumoMode::Chords).getProperty (SongEntry::volumeId), 77);
    // Unlike the volume, a synth part's reverb and delay go into its patch, not into the song's
    // part node.
    s.setReverb (LumoMode::Bass, 12);
    s.setDelay (LumoMode::Bass, 13);
    EXPECT_EQ ((int) rig.part (LumoMode::Bass).synthPatch.valueTree.getProperty (LumoSynthPatch::ReverbLevelPropertyId),
               12);
    EXPECT_EQ ((int) rig.part (LumoMode::Bass).synthPatch.valueTree.getProperty (LumoSynthPatch::DelayLevelPropertyId),
               13);
    s.setPresetName (LumoMode::Chords, "Pads");
    // The mixer has no preset in the buffer, so this name must not replace the one just given to
    // Chords.
    s.setPresetName (LumoMode::Mixer, "Nobody");
    EXPECT_EQ (rig.part (LumoMode::Chords).preset.valueTree.getProperty (MediaEntry::nameId).toString(), "Pads");

    // The last row has the notes of the first without the spaces, yet gets Minor: the name depends
    // on the exact text, not on the numbers in it.
    const std::pair<const char*, const char*> tunings[] = { { "60, 62, 64, 65, 67, 69, 71, 72", "Major" },
                                                            { "57, 59, 60, 62, 64, 65, 67, 69", "Minor" },
                                                            { "48, 50, 52, 55, 57, 60, 62, 64", "Major Pentatonic" },
                                                            { "45, 48, 50, 52, 55, 57, 60, 62", "Minor Pentatonic" },
                                                            { "60,62,64,65,67,69,71,72", "Minor" } };
    for (const auto& [notes, name] : tunings)
        EXPECT_EQ (M::getTuningNameFromNotes (notes), name) << notes;
    s.setTuning (LumoMode::Bass, "48, 50, 52, 55, 57, 60, 62, 64", true);
    EXPECT_EQ (rig.part (LumoMode::Bass).tuning.valueTree.getProperty (TuningEntry::NamePropertyId).toString(),
               "Major Pentatonic");
    // Drums take the new notes but keep their tuning name, so the name is read before the write
    // and compared after it.
    const auto drumsName = rig.part (LumoMode::Drums).tuning.valueTree.getProperty (TuningEntry::NamePropertyId);
    s.setTuning (LumoMode::Drums, "36, 38, 40, 41, 43, 45, 47, 48", true);
    EXPECT_EQ (rig.part (LumoMode::Drums).tuning.valueTree.getProperty (TuningEntry::TuningPropertyId).toString(),
               "36, 38, 40, 41, 43, 45, 47, 48");
    EXPECT_EQ (rig.part (LumoMode::Drums).tuning.valueTree.getProperty (TuningEntry::NamePropertyId), drumsName);

    s.setBezierCurves (LumoMode::Lead, "QUJD");
    EXPECT_EQ (rig.part (LumoMode::Lead)
                   .bezierCurves.valueTree.getProperty (BezierCurvesEntry::BezierCurvesDataPropertyId)
                   .toString(),
               "QUJD");

    s.setModifiers (LumoMode::Chords, { "AAAA", "BBBB", "CCCC" });
    // The second list is shorter than the first. Two children afterwards show that it replaces the
    // old list, with nothing appended and no third entry left over.
    s.setModifiers (LumoMode::Chords, { "DDDD", "EEEE" });
    const auto modifiers = rig.part (LumoMode::Chords).modifiers.valueTree;
    ASSERT_EQ (modifiers.getNumChildren(), 2);
    EXPECT_EQ (modifiers.getChild (0).getProperty ("modifierData").toString(), "DDDD");
    EXPECT_EQ (modifiers.getChild (1).getProperty ("modifierData").toString(), "EEEE");
    s.setSeekers (LumoMode::Drums, { "SSSS" });
    EXPECT_EQ (rig.part (LumoMode::Drums).seekers.valueTree.getNumChildren(), 1);
    EXPECT_FALSE (rig.modified());
}

TEST (SongEditBufferManager, EditsArePushedToTheInstrumentOnlyWhileConnected)
{
    {
        // Without a connection an edit stays in the buffer: no event is heard and the modified
        // flag stays off.
        Rig rig (false);
        rig.song().setProperty (SongEntry::tempoId, 100.25, nullptr);
        EXPECT_EQ (rig.take(), "");
        EXPECT_FALSE (rig.modified());
    }
    Rig rig (true);
    rig.song().setProperty (SongEntry::tempoId, 100.25, nullptr);
    // A single event shows that the tempo reaches the state once and does not bounce between the
    // two sides.
    EXPECT_EQ (rig.take(), "tempo 100.25");
    EXPECT_TRUE (rig.state.valueTree.getProperty (P::TempoPropertyId).isDouble());
    EXPECT_EQ ((float) rig.state.valueTree.getProperty (P::TempoPropertyId), 100.25f);
    EXPECT_TRUE (rig.modified());

    // A tempo from the instrument is mirrored and not written back again.
    rig.state.setValue (90.0f, P::TempoPropertyId, true);
    EXPECT_EQ (rig.take(), "tempo 90.00");

    auto bass = SongEntry (rig.song()).getMode (LumoMode::Bass);
    // Gives the update command a known value; the take that follows throws away the event this
    // causes, so that later ones come from the edit.
    rig.state.setValue (4, P::UpdateCommandPropertyId, true);
    rig.take();
    // The song's 300 is narrowed to 44 in the state, and the mirror then writes 44 back into the
    // song. That second song change announces the command again, but the state already holds 44,
    // so no second volume event follows.
    bass.setProperty (SongEntry::volumeId, 300, nullptr);
    // The 8-bit value comes back into the song, which announces the command once more.
    const auto volumeEvents = rig.take();
    // Equal first and last positions mean that the word occurs exactly once.
    EXPECT_EQ (volumeEvents.indexOf ("volume"), volumeEvents.lastIndexOf ("volume")) << volumeEvents;
    EXPECT_TRUE (volumeEvents.endsWith ("volume 1 44, updateCommand 4")) << volumeEvents;
    EXPECT_EQ ((int) bass.getProperty (SongEntry::volumeId), 44);
    // A mode of 7 is out of range and reaches the state as 0.
    bass.setProperty (SongEntry::quantizationModeId, 7, nullptr);
    EXPECT_EQ ((int) rig.state.getQuantize (LumoMode::Bass), 0);

    TuningEntry key;
    key.wrap (rig.song());
    rig.take();
    // The key name goes out as a note number, D being 2. The take before it clears what the
    // quantization edit caused.
    key.setKey ("D", true);
    EXPECT_EQ (rig.take(), "rootNote 2");

    auto& lead = rig.part (LumoMode::Lead).tuning;
    lead.setMidiNotes ("50, 52, 53, 55, 57, 58, 60, 62", true);
    // The reload trigger is toggled from within the tuning's notification.
    const auto tuningEvents = rig.take();
    // The reload event can come before or after the tuning event, so the order is left open. The
    // exact total length together with the two searches below proves that these two events and
    // nothing else were heard.
    EXPECT_EQ (tuningEvents.length(),
               juce::String ("tuning 3 50, 52, 53, 55, 57, 58, 60, 62, reloadSynthPart").length());
    EXPECT_TRUE (tuningEvents.contains ("tuning 3 50, 52, 53, 55, 57, 58, 60, 62")) << tuningEvents;
    EXPECT_TRUE (tuningEvents.contains ("reloadSynthPart")) << tuningEvents;
    // Setting the same notes again changes nothing, so neither a tuning nor a reload may go out.
    lead.setMidiNotes ("50, 52, 53, 55, 57, 58, 60, 62", true);
    EXPECT_EQ (rig.take(), "");

    // The reverse of setReverb: an edit of the patch's reverb level must appear as the part's
    // reverb setting in the state.
    rig.part (LumoMode::Bass).synthPatch.setValue (33, LumoSynthPatch::ReverbLevelPropertyId, true);
    EXPECT_EQ ((int) rig.state.getModeChild (LumoMode::Bass).getProperty (P::ReverbPropertyId), 33);

    EXPECT_TRUE (
        M::composeUnhandledPropertyText ("Song Buffer", rig.song(), MediaEntry::uuidId)
            .startsWith ("\r\nSong Buffer WARNING --- Unhandled property ----- Tree: \"SongEntry\", ID: \"uuid\""));
}

// Empties the user's song folder before and after a test, so file counts start from zero. Declare
// it before the Rig: it is then destroyed last, when the manager is gone.
struct SaveFolder
{
    juce::File songs = M::getUserSongFolder();
    SaveFolder() { songs.deleteRecursively(); }
    ~SaveFolder() { songs.deleteRecursively(); }
};

// Adds a song to the library's list as if a scan had found it. A default File leaves the entry
// without one, for songs where only the name, UUID or read-only flag matters.
void addLibrarySong (Rig& rig, const juce::String& name, const juce::Uuid& uuid, const juce::File& file, bool readOnly)
{
    SongEntry entry;
    entry.valueTree.setProperty (MediaEntry::nameId, name, nullptr);
    entry.valueTree.setProperty (MediaEntry::uuidId, uuid.toString(), nullptr);
    entry.valueTree.setProperty (MediaEntry::readOnlyId, readOnly, nullptr);
    if (file != juce::File())
        entry.setFile (file);
    rig.songs.valueTree.appendChild (entry.valueTree, nullptr);
}

TEST (SongEditBufferManager, SavingTakesAFreeNameAndANewUuidAndWritesASongFile)
{
    SaveFolder folder;
    Rig rig (false);
    // Both the plain name and the first numbered one are taken, which forces the save on to Jam
    // (2).
    addLibrarySong (rig, "Jam", juce::Uuid(), {}, false);
    addLibrarySong (rig, "Jam (1)", juce::Uuid(), {}, false);
    rig.song().setProperty (MediaEntry::nameId, "Jam", nullptr);

    ASSERT_TRUE (rig.manager->saveEditBufferToLibrary().wasOk());
    const auto uuid = rig.song().getProperty (MediaEntry::uuidId).toString();
    // A juce::Uuid prints as 32 hexadecimal digits without dashes.
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_EQ (rig.song().getProperty (MediaEntry::nameId).toString(), "Jam (2)");
    // The file name drops the space that the song name keeps, and the UUID keeps files of equally
    // named songs apart.
    const auto file = folder.songs.getChildFile ("Jam(2)_" + uuid + ".nuvrasong");
    EXPECT_TRUE (file.existsAsFile()); // a never-saved buffer lands in the user's song folder
    EXPECT_EQ (rig.manager->getEditBufferSong().getLocalFile(), file);

    // A second save without a rescan: a second file with another UUID beside it.
    rig.control().setProperty (SongEditBufferInterface::saveEditBufferToLibraryId,
                               ! (bool) rig.control().getProperty (SongEditBufferInterface::saveEditBufferToLibraryId),
                               nullptr);
    EXPECT_NE (rig.song().getProperty (MediaEntry::uuidId).toString(), uuid);
    EXPECT_EQ (folder.songs.getNumberOfChildFiles (juce::File::findFiles), 2);

    // A confirmed overwrite of a writable library song keeps its file and UUID.
    const juce::Uuid kept;
    const auto own = folder.songs.getChildFile ("Mine_" + kept.toString() + ".nuvrasong");
    addLibrarySong (rig, "Mine", kept, own, false);
    // The save finds the library entry by this UUID. The entry is writable, so its file is written
    // over and no new name or UUID is made.
    rig.song().setProperty (MediaEntry::uuidId, kept.toString(), nullptr);
    // A tempo found nowhere else in this test, so reading 133 from the file proves that this save
    // wrote it.
    rig.song().setProperty (SongEntry::tempoId, 133.0, nullptr);
    ASSERT_TRUE (rig.manager->saveEditBufferToLibrary().wasOk());
    EXPECT_EQ (rig.song().getProperty (MediaEntry::uuidId).toString(), kept.toString());
    SongEntry back;
    ASSERT_TRUE (back.loadFromDisk (own).wasOk());
    EXPECT_EQ ((double) back.valueTree.getProperty (SongEntry::tempoId), 133.0);

    // A read-only library song with the buffer's UUID is saved as a new song.
    const juce::Uuid factory;
    addLibrarySong (rig, "Factory", factory, {}, true);
    rig.song().setProperty (MediaEntry::uuidId, factory.toString(), nullptr);
    ASSERT_TRUE (rig.manager->saveEditBufferToLibrary().wasOk());
    EXPECT_NE (rig.song().getProperty (MediaEntry::uuidId).toString(), factory.toString());
}

TEST (SongEditBufferManager, AFailedSaveIsLoggedAndReported)
{
    SaveFolder folder;
    Rig rig (false);
    rig.song().setProperty (MediaEntry::nameId, "Stuck", nullptr);
    // A plain file where the song folder should be.
    folder.songs.deleteRecursively();
    // The parent folder has to exist, or the plain file that blocks the song folder could not be
    // created.
    ASSERT_TRUE (folder.songs.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.songs.replaceWithText ("not a folder"));
    // Started after the preparations, so that it records the save and not the setup.
    LogLineRecorder log;
    const auto result = rig.manager->saveEditBufferToLibrary();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (log.matching ("ERROR --- saving the edit buffer").size(), 1);
    // A failed save must leave the buffer without a file location, or it would point at a song
    // that was never written.
    EXPECT_TRUE (rig.song().getProperty (MediaEntry::urlId).toString().isEmpty());
    folder.songs.deleteFile();
}

TEST (SongEditBufferManager, ThePulledSongIsSavedAndLoadsBackEqual)
{
    // The state written as a song pull writes it, then saved and read back.
    SaveFolder folder;
    // Connected, as during a real pull, so the mirror works here with pushing to the instrument
    // enabled.
    Rig rig (true);
    auto& s = rig.state;
    s.setSongName ("Pulled");
    s.setValue (128.5f, P::TempoPropertyId, true);
    s.setValue (7, P::RootNotePropertyId, true);
    s.setValue (1, P::ScalePropertyId, true);
    s.setPresetName (LumoMode::Bass, "Sub");
    s.setVolume (LumoMode::Drums, 90);
    s.bassSynthPatch.valueTree.setProperty ("filterCutoff", 140, nullptr);
    s.kitPatch.drumPatches[1].valueTree.setProperty ("level", 66, nullptr);
    s.leadLoopData.valueTree.setProperty (LumoLoopData::EventDataPropertyId, "AQIDBA==", nullptr);
    s.leadLoopData.valueTree.setProperty (LumoLoopData::NBarsPropertyId, 4, nullptr);

    // The mirrored values are checked before saving, so a fault in the mirror is not mistaken for
    // one in writing or loading the file. Root note 7 gives G.
    EXPECT_EQ (rig.song().getProperty (MediaEntry::nameId).toString(), "Pulled");
    EXPECT_EQ (rig.song().getChildWithName (TuningEntry::TuningId).getProperty (TuningEntry::KeyPropertyId).toString(),
               "G");
    EXPECT_EQ (rig.part (LumoMode::Bass).preset.valueTree.getProperty (MediaEntry::nameId).toString(), "Sub");
    EXPECT_EQ ((int) rig.part (LumoMode::Bass).synthPatch.valueTree.getProperty ("filterCutoff"), 140);
    EXPECT_EQ ((int) rig.part (LumoMode::Drums).kitPatch.drumPatches[1].valueTree.getProperty ("level"), 66);

    ASSERT_TRUE (rig.manager->saveEditBufferToLibrary().wasOk());
    SongEntry back;
    ASSERT_TRUE (back.loadFromDisk (rig.manager->getEditBufferSong().getLocalFile()).wasOk());
    // The file location is left out of the comparison, and it is removed from copies so that the
    // live buffer keeps its own.
    auto expected = rig.song().createCopy();
    expected.removeProperty (MediaEntry::urlId, nullptr);
    auto loaded = back.valueTree.createCopy();
    loaded.removeProperty (MediaEntry::urlId, nullptr);
    // The comparison goes through all properties and children. On failure both trees are printed
    // as XML to show where they differ.
    EXPECT_TRUE (loaded.isEquivalentTo (expected)) << loaded.toXmlString() << expected.toXmlString();
    // Checked on its own because the comparison above would also pass if the loop were absent from
    // both the buffer and the file.
    const auto leadLoop =
        SongEntry (back.valueTree).getMode (LumoMode::Lead).getChildWithName (LumoLoopData::LoopDataId);
    EXPECT_EQ (leadLoop.getProperty (LumoLoopData::EventDataPropertyId).toString(), "AQIDBA==");
}
} // namespace
