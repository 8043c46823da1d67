/*
 * Drives SongLibraryInterface against a simulated device tree and checks what it writes, and in
 * what order. A listening Device turns property changes into short texts, which the tests collect
 * and clear with take(). Saving is a two-step affair: the interface requests the song data and
 * stays pending until the pull-complete property toggles, which the tests do by hand, or until the
 * connection goes. Activating a song instead writes everything within one call.
 */
#include "content/library/SongLibraryInterface.h"
#include "content/library/PresetEntry.h"
#include "content/records/TuningEntry.h"
#include "support/DeviceContentTrees.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

namespace
{
using P = LumoDeviceProperties;

// A device tree with a recorder attached. Callbacks append to heard in the order the changes
// arrive, so a test can check sequence as well as content.
struct Device : DeviceContentTrees::Device
{
    juce::StringArray heard;
    P listener { P::LumoDevicePropertiesId };

    Device() : DeviceContentTrees::Device (true)
    {
        SongEditBufferInterface editBuffer;
        editBuffer.wrapOrCreate (runtime);

        // The listener wraps the same runtime tree that the interface under test is given, which
        // is how it sees that interface's writes.
        listener.wrap (runtime);
        listener.onDeviceUiLock = [this] (bool on) { heard.add (on ? "lock" : "unlock"); };
        listener.onRequestSongData = [this] { heard.add ("requestSongData"); };
        listener.onQueuePullSongComplete = [this] { heard.add ("queuePullComplete"); };
        listener.onSongName = [this] (juce::String n) { heard.add ("songName " + n); };
        listener.onTempo = [this] (float t) { heard.add ("tempo " + juce::String (t)); };
        listener.onScale = [this] (juce::int8 s) { heard.add ("scale " + juce::String ((int) s)); };
        listener.onRootNote = [this] (juce::int8 r) { heard.add ("rootNote " + juce::String ((int) r)); };
        listener.onAssignSongToSlot = [this] (juce::String f, juce::uint8 s)
        { heard.add ("assignSong " + f + " " + juce::String ((int) s)); };
        listener.onSetSelectedSongSlot = [this] (juce::uint8 s) { heard.add ("selectSong " + juce::String ((int) s)); };
        listener.onPresetName = [this] (LumoMode::ModeId p, juce::String n)
        { heard.add ("presetName " + juce::String ((int) p) + " " + n); };
        listener.onPresetCrcs = [this] (P::CrcList) { heard.add ("crcs"); };
        // Only the part number is recorded; the volume value is dropped.
        listener.onVolume = [this] (LumoMode::ModeId p, juce::uint8)
        { heard.add ("volume " + juce::String ((int) p)); };
        listener.onQueueLoadSongComplete = [this] { heard.add ("loadComplete"); };
        listener.valueTree.addListener (&listener);
    }
    // JUCE keeps listeners on the ValueTree object rather than on the shared data, so removal must
    // go through the same valueTree that was used for registering, and before the listener is
    // destroyed.
    ~Device() { listener.valueTree.removeListener (&listener); }

    // Returns the events since the last call and forgets them, so each check covers only the step
    // just made. No events give an empty string.
    juce::String take()
    {
        const auto text = heard.joinIntoString (", ");
        heard.clear();
        return text;
    }
};

/** True when the texts occur in the event list in this order. */
bool inOrder (const juce::String& events, std::initializer_list<const char*> expected)
{
    int from = 0;
    for (const auto* text : expected)
    {
        const int at = events.indexOf (from, text);
        if (at < 0)
            return false;
        // The search resumes behind the match, so a text listed twice needs two separate events. A
        // four-letter "crcs" found at 10 makes the next search start at 14. Other events may lie
        // between the expected ones.
        from = at + (int) strlen (text);
    }
    return true;
}

TEST (SongLibraryInterface, RetuningNormalisesTheKeyAndLeavesDrumsAlone)
{
    Device d;
    SongEntry song;
    PresetEntry bass (LumoMode::Bass), drums (LumoMode::Drums);
    // The notes are captured before retuning, so the checks below can tell a changed preset from
    // an untouched one.
    const auto drumNotes =
        drums.valueTree.getChildWithName (TuningEntry::TuningId).getProperty (TuningEntry::TuningPropertyId);
    const auto bassNotes =
        bass.valueTree.getChildWithName (TuningEntry::TuningId).getProperty (TuningEntry::TuningPropertyId);

    // Bass and drums go in through the same list, so leaving the drums alone has to be decided
    // inside the call. The key is stored as a flat: "G#" becomes "Ab".
    SongLibraryInterface::updateSongTuning (song, 0, "G#", d.runtime.getChildWithName (TuningLibrary::TuningLibraryId),
                                            { bass.valueTree, drums.valueTree });
    const auto tuning = song.valueTree.getChildWithName (TuningEntry::TuningId);
    EXPECT_EQ (tuning.getProperty (TuningEntry::KeyPropertyId).toString(), "Ab");
    EXPECT_EQ (tuning.getProperty (TuningEntry::NamePropertyId).toString(), "Major");
    EXPECT_EQ (tuning.getProperty (TuningEntry::IntervalsPropertyId).toString(), "P1, M2, M3, P4, P5, M6, M7, P8");
    EXPECT_EQ (drums.valueTree.getChildWithName (TuningEntry::TuningId).getProperty (TuningEntry::TuningPropertyId),
               drumNotes);
    EXPECT_NE (bass.valueTree.getChildWithName (TuningEntry::TuningId).getProperty (TuningEntry::TuningPropertyId),
               bassNotes);
}

TEST (SongLibraryInterface, SaveAsksBeforeOverwritingThenPullsAndTriggersTheSave)
{
    Device d;
    SongLibraryInterface songs;
    songs.init (d.runtime, {});
    // The edit buffer and the library each hold a song named "Mine", which is the clash that
    // triggers the question.
    SongEntry editBuffer;
    editBuffer.setValue (juce::String ("Mine"), MediaEntry::nameId, true);
    d.runtime.appendChild (editBuffer.valueTree, nullptr);
    SongEntry existing;
    existing.setValue (juce::String ("Mine"), MediaEntry::nameId, true);
    d.runtime.getChildWithName (SongLibrary::SongLibraryId).appendChild (existing.valueTree, nullptr);

    int saves = 0;
    SongEditBufferInterface control;
    control.wrap (d.runtime);
    // Counts the trigger that asks for the edit buffer to be written to the library; it must fire
    // only after the pull has completed.
    control.onSaveEditBufferToLibrary = [&saves] { ++saves; };
    control.valueTree.addListener (&control);

    int started = 0, finished = 0, asked = 0;
    // The answer is captured by value because a reference to this parameter would dangle if the
    // question were put after the lambda returned.
    const auto save = [&] (bool yes)
    {
        songs.saveSongFromEditBuffer (
            [] (std::function<void (bool)> decide) { decide (true); }, [&] { ++started; },
            [&, yes] (const juce::String& name, std::function<void()> onYes, std::function<void()> onNo)
            {
                ++asked;
                EXPECT_EQ (name, "Mine");
                (yes ? onYes : onNo)();
            },
            [&] { ++finished; });
    };
    // Declining ends the save before it starts: no start callback and nothing written to the
    // device.
    save (false);
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (started, 0);
    EXPECT_EQ (d.take(), "");

    save (true);
    EXPECT_EQ (started, 1);
    // The lock covers only the request. The completion marker is queued behind it, and the pull
    // stays pending until that marker comes back.
    EXPECT_EQ (d.take(), "lock, requestSongData, unlock, queuePullComplete");
    EXPECT_TRUE (songs.isPullPending());

    // A system quit during the pull is refused.
    RuntimeRootProperties root;
    root.wrap (d.runtimeRoot);
    // Starts from 1 so that the refusal shows as a change to 0, made while the quit request is
    // being handled.
    root.setValue (1, RuntimeRootProperties::PreferredQuitStatePropertyId, true);
    root.triggerSystemRequestedQuit();
    EXPECT_EQ ((int) d.runtimeRoot.getProperty (RuntimeRootProperties::PreferredQuitStatePropertyId), 0);

    // Plays the device's reply to the queued marker. This toggle, not the request, is what runs
    // the save and the finish callback.
    d.state.toggleValue (P::SongPullCompletePropertyId, false);
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (finished, 1);
    EXPECT_FALSE (songs.isPullPending());

    // Loaded or saved since connecting: no question the second time.
    save (true);
    // The count stays at 2 from the two earlier saves, so the third one went ahead unasked.
    EXPECT_EQ (asked, 2);
    d.state.toggleValue (P::SongPullCompletePropertyId, false);
    EXPECT_EQ (saves, 2);
    control.valueTree.removeListener (&control);
}

TEST (SongLibraryInterface, APullThatCannotCompleteEndsWhenTheConnectionGoes)
{
    Device d;
    SongLibraryInterface songs;
    songs.init (d.runtime, {});
    int finished = 0, continued = 0;
    songs.saveSongFromEditBuffer ([] (std::function<void (bool)> decide) { decide (true); }, {}, {},
                                  [&] { ++finished; });
    EXPECT_TRUE (songs.isPullPending());

    CommProperties comm;
    comm.wrap (d.runtime);
    // Losing the connection takes the place of the marker: the pending state clears and the finish
    // callback runs, so the caller is not left waiting.
    comm.setConnectionStatus (CommProperties::NotConnected, true);
    EXPECT_FALSE (songs.isPullPending());
    EXPECT_EQ (finished, 1);

    // A pull started while disconnected ends at once with its failure: it
    // asks nothing of the instrument, keeps no quit veto, and a marker
    // arriving later runs nothing.
    d.take();
    songs.doAsyncPullFromDevice ([&] { ++continued; });
    EXPECT_FALSE (songs.isPullPending());
    // The count rises from 1 to 2 because the finish callback handed to the earlier save is still
    // held and serves as the failure path here. The new continuation is not run.
    EXPECT_EQ (finished, 2);
    EXPECT_EQ (d.take(), "");
    RuntimeRootProperties root;
    root.wrap (d.runtimeRoot);
    root.setValue (1, RuntimeRootProperties::PreferredQuitStatePropertyId, true);
    root.triggerSystemRequestedQuit();
    // With no pull pending, the preferred quit state keeps its 1, unlike during a running pull.
    EXPECT_EQ ((int) d.runtimeRoot.getProperty (RuntimeRootProperties::PreferredQuitStatePropertyId), 1);
    d.state.toggleValue (P::SongPullCompletePropertyId, false);
    EXPECT_EQ (continued, 0);
}

TEST (SongLibraryInterface, ActivatingALocalSongWritesSlotSongAndPartsInOrder)
{
    Device d;
    PresetLibrary library;
    library.wrap (d.runtime);
    SongEntry song;
    song.setValue (juce::String ("Tune"), MediaEntry::nameId, true);
    song.setFile (juce::File ("/tmp/Songs/Tune_0123456789abcdef0123456789abcdef.nuvrasong"));
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        PresetEntry preset ((LumoMode::ModeId) part);
        // Gives each patch different content, so the parts' checksums are not all taken from
        // identical trees.
        preset.getSynthOrKitPatch().setProperty ("mode", LumoMode::getName (part), nullptr);
        const juce::Uuid uuid;
        preset.setValue ("P" + juce::String (part), MediaEntry::nameId, true);
        preset.setValue (uuid.toString(), MediaEntry::uuidId, true);
        library.add (preset, (LumoMode::ModeId) part);
        // The UUID in this file name is the link between song and library: it matches the one set
        // on the preset, so activation can find the preset for the part.
        song.getMode ((LumoMode::ModeId) part)
            .getChildWithName (SongEntry::PresetRefId)
            .setProperty (SongEntry::fileNameId, "P_" + uuid.toString() + ".nuvrapreset", nullptr);
    }
    d.state.setValue (juce::String ("1,2"), P::PresetCrcsPropertyId, true); // short list
    // Tempo and scale start away from the 120 and 0 that activation sends, so those writes are
    // real changes.
    d.state.setValue (99.0f, P::TempoPropertyId, true);
    d.state.setValue (1, P::ScalePropertyId, true);
    d.take();

    SongLibraryInterface::activateSongOnPavona (song, d.runtime);
    const auto events = d.take();
    // The slot is assigned before it is selected, each part's checksums go out before its preset
    // name, and the load-complete marker comes last.
    EXPECT_TRUE (
        inOrder (events, { "assignSong Tune_0123456789abcdef0123456789abcdef.nuvrasong 0", "selectSong 0",
                           "songName Tune", "tempo 120", "scale 0", "rootNote 7", "crcs", "presetName 0 P0", "crcs",
                           "presetName 1 P1", "crcs", "presetName 2 P2", "crcs", "presetName 3 P3", "loadComplete" }))
        << events;
    // The list started with two values and must have grown to one per part.
    EXPECT_EQ (d.state.getPresetCrcs().size(), 4u);
    // The checksum sent for the drums is that of the patch stored in the library, computed with
    // the same function.
    EXPECT_EQ (d.state.getPresetCrcs()[0],
               SongLibraryInterface::getTreeCrc (
                   PresetEntry (library.getPresetList (LumoMode::Drums).getChild (0)).getSynthOrKitPatch()));

    // An instrument-only song names each part's preset after the song and sends no tempo.
    SongEntry onDevice;
    onDevice.setValue (juce::String ("Dev"), MediaEntry::nameId, true);
    // This song has a URL and no local file, which is what makes activation treat it as living on
    // the instrument.
    onDevice.setURL (juce::URL ("lumo://S/Songs/Dev_0123456789abcdef0123456789abcdef.nuvrasong"));
    SongLibraryInterface::activateSongOnPavona (onDevice, d.runtime);
    const auto deviceEvents = d.take();
    EXPECT_FALSE (deviceEvents.contains ("tempo")) << deviceEvents;
    EXPECT_TRUE (deviceEvents.contains ("presetName 2 Dev")) << deviceEvents;
}
} // namespace
