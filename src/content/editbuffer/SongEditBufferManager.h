#pragma once

#include "content/editbuffer/SongEditBufferInterface.h"
#include "content/library/PresetEntry.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongEntry.h"
#include "content/library/SongLibrary.h"
#include "content/library/SongLibraryInterface.h"
#include "content/records/BezierCurvesEntry.h"
#include "content/records/EventCurveAssignmentsEntry.h"
#include "content/records/GestureCurveAssignmentsEntry.h"
#include "content/records/ModifierList.h"
#include "content/records/SeekerList.h"
#include "content/records/TuningEntry.h"
#include "content/records/TuningLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"

#include <array>

/** The working copy of the song loaded on the instrument: a song and four
    part presets kept as nodes of the runtime device tree. It follows the
    instrument's state tree (patches, loops, song and part settings), pushes
    the user's edits back into that tree while connected, and saves itself as
    a song file on request of its control record. */
class SongEditBufferManager : public juce::ValueTree::Listener
{
public:
    using ModeId = LumoMode::ModeId;

    /** The records of one part of the edit buffer. */
    class ModeObjects
    {
    public:
        explicit ModeObjects (ModeId part);

        /** Copies the part's preset name, loop, patch, curves, tuning,
            modifiers and seekers from the instrument's state. */
        void init (LumoDeviceProperties& device);

        const ModeId modeId;
        PresetEntry preset { LumoMode::Invalid };
        LumoSynthPatch synthPatch;
        LumoKitPatch kitPatch;
        TuningEntry tuning;
        BezierCurvesEntry bezierCurves;
        GestureCurveAssignmentsEntry gestureCurveAssignments;
        EventCurveAssignmentsEntry eventCurveAssignments;
        ModifierList modifiers;
        SeekerList seekers;
        LumoLoopData loop;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeObjects)
    };

    static constexpr const char* editBufferSongName = "--EditBuffer--";

    SongEditBufferManager();
    ~SongEditBufferManager() override;

    /** Builds the edit buffer's nodes under the runtime device tree, fills
        them from the instrument's state and starts following it. Call once,
        on the message thread. */
    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    /** The direct "PresetEntry" children of the tree, in child order. */
    static juce::Array<juce::ValueTree> getEditBufferPresetVTs (const juce::ValueTree& tree);

    /** Pushes an edit of the buffer into the instrument's state (connected only). */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Writes the buffer as a song file: a new name and UUID for a new song,
        or that song's own file for a writable library song with the buffer's
        UUID. The failure text, if any; a failure is also logged. */
    juce::Result saveEditBufferToLibrary();

    /** Finds the library song with the buffer's UUID (the metadata copy
        itself changes nothing yet). */
    void loadMetaDataFromLibrary();

    /** The target of the save for a buffer that has no file of its own. */
    static juce::File getUserSongFolder();

    /** The development text for a property the push does not handle. */
    static juce::String composeUnhandledPropertyText (const juce::String& tag, const juce::ValueTree& tree,
                                                      const juce::Identifier& property);

    /** Mirrors: every parameter change of the source record is written into
        the destination record; the source then listens to its own tree. */
    static void setupSynthPatchCallbacks (LumoSynthPatch& source, LumoSynthPatch& destination);
    static void setupDrumKitPatchCallbacks (LumoDrumPatch& source, LumoDrumPatch& destination);
    static void setupDrumCymbalPatchCallbacks (LumoCymbalPatch& source, LumoCymbalPatch& destination);
    static void setupLoopDataCallbacks (LumoLoopData& source, LumoLoopData& destination);

    /** Replace the list's children with one record per raw text; an unbound
        list is left alone. */
    static void addModifierList (ModifierList& list, const juce::StringArray& texts);
    static void addSeekerList (SeekerList& list, const juce::StringArray& texts);

    /** "Major" or "Minor", with " Pentatonic" for an octave at the sixth note. */
    static juce::String getTuningNameFromNotes (const juce::String& notes);

    const SongEntry& getEditBufferSong() const { return song; }
    ModeObjects* findModeObjects (ModeId part);

private:
    void setupEditBufferCallbacks();
    void setupLumoPropertiesCallbacks();
    void pushPresetChange (ModeObjects& part, juce::ValueTree& tree, const juce::Identifier& property);
    void pushSongChange (juce::ValueTree& tree, const juce::Identifier& property);
    juce::File getSaveTarget (const juce::ValueTree& librarySong) const;

    juce::ValueTree runtimeDeviceTree;
    CommProperties connection;
    LumoDeviceProperties device { LumoDeviceProperties::LumoDevicePropertiesId };
    SongEditBufferInterface control;
    SongLibraryInterface songLibraryInterface;
    SongLibrary songLibrary;
    PresetLibrary presetLibrary;
    TuningLibrary tuningLibrary;
    SongEntry song;
    TuningEntry songTuning;
    TuningEntry songTuningFromDevice;
    std::array<ModeObjects, 4> modeObjects { ModeObjects (LumoMode::Drums), ModeObjects (LumoMode::Bass),
                                             ModeObjects (LumoMode::Chords), ModeObjects (LumoMode::Lead) };
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongEditBufferManager)
};
