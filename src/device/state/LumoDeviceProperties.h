/*
 * Gives typed access to one shared ValueTree node, through which program components that hold no
 * pointer to each other exchange settings, commands and replies. Setters and request methods write
 * a property or a per-part child; valueTreePropertyChanged receives the change and, with two
 * private dispatchers, turns it into a call of the matching std::function. Work that needs an
 * answer is split into a request and a later value or "unanswered" notice, so its outcome arrives
 * in callbacks, not in a return value. Assign callbacks before the instance starts listening,
 * because a change heard earlier is not replayed.
 */
#pragma once

#include "device/instances/PavonaLoadedPresets.h"
#include "device/instances/PavonaLoadedSongs.h"
#include "device/state/LumoKitPatch.h"
#include "device/state/LumoLoopData.h"
#include "device/state/LumoMixerPatch.h"
#include "device/state/LumoMode.h"
#include "device/state/LumoQuantize.h"
#include "device/state/LumoSynthPatch.h"
#include "device/state/LumoUserParams.h"
#include "device/state/e_metronome_mode.h"

#include <utility>
#include <vector>

// A forward declaration is enough because activatePreset only takes a reference; code that looks
// inside an entry must include the full type.
class PresetEntry;

/** The one observable model of the connected instrument, over the runtime
    "Lumo" node: settings and status values, request and trigger toggles,
    progress text, file and slot commands, per-part children and the patch,
    loop, user-parameter and slot-list records.

    Many instances bind to the one node. Each owner sets the callbacks it needs
    and registers its instance as a listener; a write through one instance with
    self-notification off reaches every other registered instance, converted to
    the callback's argument types. */
class LumoDeviceProperties : public ValueTreeWrapper
{
public:
    // The numbers are explicit and the base type is int, so a mode can be held as a plain integer.
    // Adding or reordering names must leave 0, 1 and 2 where they are, or values already held in a
    // tree change their meaning. The language does not check a cast from an int outside this
    // range.
    enum MidiMode : int
    {
        // Zero is also what an empty juce::var converts to, so an absent property read without a
        // default comes out as this mode.
        MidiModePerPart = 0,
        MidiModeMpe = 1,
        MidiModeSingle = 2
    };

    using ModeId = LumoMode::ModeId;
    using String = juce::String;
    using StringArray = juce::StringArray;
    using ByteList = std::vector<juce::uint8>;
    using CrcList = std::vector<juce::uint32>;
    using PatternList = std::vector<std::pair<juce::String, juce::uint32>>;
    using Trigger = std::function<void()>;

    /** The parts whose checksums "presetCrcs" carries. */
    static constexpr int numPresetCrcs = 4;

    // There is no default constructor, so each owner passes the tree type itself;
    // LumoDevicePropertiesId below is the one this class publishes. The explicit keyword stops a
    // bare Identifier from converting into a temporary model.
    explicit LumoDeviceProperties (const juce::Identifier& treeType);
    // Members are destroyed in reverse order of declaration: the loop records first, then the user
    // parameters, patches and slot lists, and the callbacks last. A callback therefore still
    // exists while the records are torn down.
    ~LumoDeviceProperties() override;

    // Typed callbacks, one per property; empty ones are skipped.
    std::function<void (ModeId)> onActiveMode;
    // A byte argument holds 0 to 255, and converting an int to it keeps only the low 8 bits: 300
    // becomes 300 - 256 = 44. The range therefore has to be respected where the property is
    // written, since the handler can no longer tell.
    std::function<void (juce::uint8)> onAmpVolume;
    std::function<void (bool)> onAnyEventsInLooper;
    std::function<void (bool)> onAutoPowerDown;
    std::function<void (juce::uint8)> onBatteryChargePercent;
    // The curves of a part travel as a single text. The ModeId comes first because the same
    // property exists once for each part, and a handler that ignores it would mix the parts up.
    std::function<void (ModeId, String)> onBezierCurves;
    std::function<void (ModeId, juce::uint8)> onDelay;
    std::function<void (bool)> onDeviceUiLock;
    // A Trigger has no argument because the toggled value means nothing in itself: the change is
    // the whole message, whether it lands on true or false.
    Trigger onTriggerDfuMode;
    Trigger onTriggerEraseActiveLoop;
    Trigger onTriggerEraseSong;
    std::function<void (ModeId, String)> onEventCurveAssignments;
    // All four arguments have the same type, so the compiler cannot catch a handler that takes
    // them in the wrong order. The same holds for onFileRenameFile.
    std::function<void (String, String, String, String)> onFileCopyFile;
    Trigger onFileClose;
    std::function<void (String)> onFileCreateDirectory;
    std::function<void (String)> onFileDeleteDirectory;
    std::function<void (String, String)> onFileDeleteFile;
    std::function<void (String, String)> onFileGetFileCrc;
    // A listing is asked for here and answered later through other callbacks. Code that waits for
    // a folder must also handle onFileListDirectoryUnanswered, or a refused request leaves it
    // waiting for ever.
    std::function<void (String)> onFileListDirectory;
    std::function<void (String)> onFileListDirectoryPath;
    std::function<void (String)> onFileListDirectoryData;
    /** The link gave up on the listing of this folder (refused the request,
        or the transfer failed): no listing of it comes. */
    std::function<void (String)> onFileListDirectoryUnanswered;
    std::function<void (String, String)> onFileOpenForRead;
    std::function<void (String, String)> onFileOpenForWrite;
    Trigger onFileRead;
    std::function<void (String)> onFileReadSetLocalFile;
    // The bytes arrive by value, so the handler owns its copy and may move it into a queue or
    // another thread's work without tying it to the property.
    std::function<void (ByteList)> onFileWrite;
    std::function<void (String, String)> onFileRenameDirectory;
    std::function<void (String, String, String, String)> onFileRenameFile;
    Trigger onRequestPresetDirWriteCounter;
    Trigger onRequestSongDirWriteCounter;
    Trigger onRequestSamplePoolDirWriteCounter;
    std::function<void (int)> onPresetDirWriteCounter;
    std::function<void (int)> onSongDirWriteCounter;
    std::function<void (int)> onSamplePoolDirWriteCounter;
    /** The link gave up on the counter's request (an error answer, or no answer). */
    Trigger onPresetDirWriteCounterUnanswered;
    Trigger onSongDirWriteCounterUnanswered;
    Trigger onSamplePoolDirWriteCounterUnanswered;
    std::function<void (String, juce::uint8)> onAssignSongToSlot;
    // One callback serves four tree properties, one per part, such as
    // AssignBassPresetToSlotPropertyId; the part implied by the property becomes the ModeId
    // argument. onSelectPresetSlot has the same shape, while a song slot belongs to no part and
    // needs a single property.
    std::function<void (ModeId, String, juce::uint8)> onAssignPresetToSlot;
    std::function<void (juce::uint8)> onSetSelectedSongSlot;
    std::function<void (ModeId, juce::uint8)> onSelectPresetSlot;
    std::function<void (ModeId, String)> onGestureCurveAssignments;
    Trigger onTriggerIncModifierVersion;
    Trigger onTriggerIncSeekerVersion;
    Trigger onTriggerLoadPresetComplete;
    Trigger onTriggerLoadSongComplete;
    std::function<void (e_metronome_mode)> onMetronomeMode;
    std::function<void (MidiMode)> onMidiMode;
    std::function<void (bool)> onMobileMidiMode;
    std::function<void (bool)> onVibration;
    std::function<void (juce::uint8)> onPitchBendRange;
    // The list can hold fewer than numPresetCrcs values, since that number is an upper limit, so
    // check its size before indexing it by part.
    std::function<void (CrcList)> onPresetCrcs;
    std::function<void (ModeId, String)> onPresetName;
    Trigger onTriggerPresetPullComplete;
    std::function<void (String)> onQueueProgressMessage;
    std::function<void (String)> onProgressMessage;
    std::function<void (ModeId, LumoQuantize::ml_quantizer_mode)> onQuantize;
    Trigger onQueueLoadSongComplete;
    Trigger onQueueLoadPresetComplete;
    Trigger onQueuePullPresetComplete;
    Trigger onQueuePullSongComplete;
    Trigger onTriggerReloadSynthPart;
    Trigger onRequestAmpVolume;
    Trigger onRequestAnyEventsInLooper;
    Trigger onRequestBatteryChargePercent;
    Trigger onRequestLooperCrcs;
    Trigger onRequestPresetCrcs;
    Trigger onRequestBassPresetData;
    Trigger onRequestChordsPresetData;
    Trigger onRequestDrumsPresetData;
    Trigger onRequestLeadPresetData;
    Trigger onRequestSongData;
    Trigger onRequestTransportState;
    Trigger onTriggerRestart;
    std::function<void (ModeId, juce::uint8)> onReverb;
    // This argument and the one of onScale are signed, -128 to 127, unlike the byte settings
    // around them: an int of 200 would turn into 200 - 256 = -56.
    std::function<void (juce::int8)> onRootNote;
    Trigger onTriggerSaveComplete;
    std::function<void (juce::int8)> onScale;
    Trigger onSendUserConfig;
    std::function<void (String)> onSongName;
    std::function<void (bool)> onSongModified;
    Trigger onTriggerSongPullComplete;
    std::function<void (bool)> onSpeakerEnable;
    std::function<void (float)> onTempo;
    std::function<void (juce::uint8)> onTransportCommand;
    std::function<void (juce::uint8)> onTransportState;
    // The four loop notices carry no data, so a handler has to fetch the contents itself, for
    // instance from bassLoopData. The modifier, seeker and pattern notices below hand their
    // records over as the argument.
    Trigger onTriggerSendBassLoops;
    Trigger onTriggerSendChordsLoops;
    Trigger onTriggerSendDrumsLoops;
    Trigger onTriggerSendLeadLoops;
    // The records live in child nodes, and replacing children is not a property change. A separate
    // property per part, here BassModifiersChangedPropertyId, announces the list as a whole, so
    // the handler does not have to follow single children being removed and added.
    std::function<void (StringArray)> onTriggerSendBassModifiers;
    std::function<void (StringArray)> onTriggerSendChordsModifiers;
    std::function<void (StringArray)> onTriggerSendDrumsModifiers;
    std::function<void (StringArray)> onTriggerSendLeadModifiers;
    std::function<void (StringArray)> onTriggerSendBassSeekers;
    std::function<void (StringArray)> onTriggerSendChordsSeekers;
    std::function<void (StringArray)> onTriggerSendDrumsSeekers;
    std::function<void (StringArray)> onTriggerSendLeadSeekers;
    // Each pair joins the text of a pattern with an unsigned 32-bit number, in line with the data
    // and duration properties of a Pattern child.
    std::function<void (PatternList)> onTriggerSendBassPatterns;
    std::function<void (PatternList)> onTriggerSendChordsPatterns;
    std::function<void (PatternList)> onTriggerSendDrumsPatterns;
    std::function<void (PatternList)> onTriggerSendLeadPatterns;
    std::function<void (ModeId, String)> onTuning;
    std::function<void (juce::uint8)> onUpdateCommand;
    Trigger onTriggerStartDeviceDetection;
    std::function<void (ModeId, juce::uint8)> onVolume;

    // Member records, bound with the instance.
    PavonaLoadedSongs loadedSongs;
    // The records are held by value and share the lifetime of this object, so a reference to one
    // dangles once the instance is gone. Another instance has its own record objects, with their
    // own callbacks, even when both are bound to the same nodes.
    PavonaLoadedPresets loadedPresets;
    // Three parts have a synth patch while the drums have kitPatch, so code that walks over the
    // parts cannot treat the patch as one type. The loop data below has the same type for all
    // four.
    LumoSynthPatch bassSynthPatch;
    LumoSynthPatch chordsSynthPatch;
    LumoSynthPatch leadSynthPatch;
    LumoKitPatch kitPatch;
    LumoMixerPatch mixerPatch;
    LumoUserParams userParams;
    LumoLoopData bassLoopData;
    LumoLoopData chordsLoopData;
    LumoLoopData leadLoopData;
    LumoLoopData drumsLoopData;

    // A ValueTree listener also hears its subtrees, so changes of the root and of the part
    // children both arrive here and the tree argument tells them apart. The call runs
    // synchronously inside the write: a callback that writes a different value to the same
    // property can re-enter this method before the first write has returned.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Writes "presetCrcs" as decimal values joined by "," (at most the four
        parts' values), unheard by this instance. */
    void setPresetCrcs (const CrcList& crcs);

    /** "presetCrcs" read back as at most four values, modulo 2^32. */
    CrcList getPresetCrcs() const;

    /** Writes "progressMessage"; an unchanged text is announced again. */
    void setProgressMessage (const String& message);

    // Per-part settings. Writes reach only the part's first matching child.
    void setQuantize (ModeId part, LumoQuantize::ml_quantizer_mode quantize);
    void setDelay (ModeId part, juce::uint8 delay);
    void setReverb (ModeId part, juce::uint8 reverb);
    void setVolume (ModeId part, juce::uint8 volume);
    // Unlike the other per-part setters, this one lets the caller choose whether its own instance
    // hears the write. Pass false when the caller has already applied the tuning and its onTuning
    // must not run again; other registered instances hear the change either way.
    void setTuning (ModeId part, const String& tuning, bool notifySelf);
    void setPresetName (ModeId part, const String& name);
    void setBezierCurves (ModeId part, const String& curves);
    void setEventCurveAssignments (ModeId part, const String& assignments);
    void setGestureCurveAssignments (ModeId part, const String& assignments);

    // A ValueTree is a handle on shared data, so writing through the result changes the device
    // node even though this method is const. Check isValid() before relying on the result.
    juce::ValueTree getModeChild (ModeId part) const;
    LumoQuantize::ml_quantizer_mode getQuantize (ModeId part) const;
    // The class has no field that caches a tuning or a name. The tree is the only store, so a
    // value written through another instance bound to the same node is visible here too.
    String getTuning (ModeId part) const;
    String getPresetName (ModeId part) const;

    void setSongName (const String& name);

    /** File commands for the instrument. A path or name that fails the name
        check (including one that climbs out of its folder with "..") is
        refused: logged, nothing written. The same command written twice is
        carried out twice. */
    void doFileCreateDirectory (const String& path);
    // Nothing is returned, so the call itself does not reveal that the name check refused the
    // path. As a refusal writes nothing, no listing callback follows from it either.
    void doFileListDirectory (const String& path);
    void doFileDeleteFile (const String& path, const String& name);

    // Returns without a value: the count arrives later through onPresetDirWriteCounter, or
    // onPresetDirWriteCounterUnanswered reports that none will come. The song and sample pool
    // requests pair up with their callbacks in the same way, so a waiting caller needs both.
    void requestPresetDirWriteCounter();
    void requestSongDirWriteCounter();
    void requestSamplePoolDirWriteCounter();

    /** Replace the part's modifier or seeker records and tell the others. */
    void setModifiers (ModeId part, const StringArray& modifiers);
    void setSeekers (ModeId part, const StringArray& seekers);
    // The result is a copy in text form. Editing it leaves the tree as it was until the list is
    // handed back to setModifiers, which replaces the whole set rather than merging.
    StringArray getRawModifierList (ModeId part) const;
    StringArray getRawSeekerList (ModeId part) const;

    /** Puts the file into the part's preset slot 1, makes the instrument
        assign and select that slot, then resets the part's metadata. */
    void activatePreset (ModeId part, const PresetEntry& preset, const String& fileName);

    /** Sets the part's preset name and resets its audio settings to the
        defaults of a new part. */
    void updatePresetMetadata (const String& presetName, ModeId part);

    /** The part's first direct child of the type whose mode property is the
        part's long name; invalid when none. */
    static juce::ValueTree findPartChild (const juce::ValueTree& node, const juce::Identifier& type,
                                          const juce::Identifier& modeProperty, int part);

    // Tree type and child types.
    static const juce::Identifier LumoDevicePropertiesId;
    // These statics are objects built at program start in a source file. C++ sets no order between
    // source files, so the initialiser of a static object elsewhere must not depend on them.
    static const juce::Identifier ModeSettingsId;
    static const juce::Identifier ModeTuningId;
    static const juce::Identifier ModePresetNameId;
    // A record list is two levels deep: a list node that belongs to one part, and below it one
    // item node for each record with the text in its data property. Seekers and patterns have the
    // same pair of types.
    static const juce::Identifier ModifiersId;
    static const juce::Identifier ModifierId;
    static const juce::Identifier SeekersId;
    static const juce::Identifier SeekerId;
    static const juce::Identifier BezierCurvesId;
    static const juce::Identifier GestureCurveAssignmentsId;
    static const juce::Identifier EventCurveAssignmentsId;
    static const juce::Identifier PatternsId;
    static const juce::Identifier PatternId;
    static const juce::Identifier LoopDataId;
    static const juce::Identifier KitPatchId;
    static const juce::Identifier SynthPatchId;
    static const juce::Identifier MixerPatchId;
    static const juce::Identifier LumoUserParamsId;
    static const juce::Identifier PavonaLoadedSongsId;
    static const juce::Identifier PavonaLoadedPresetsId;

    // Properties of the per-part children.
    static const juce::Identifier ModePropertyId;
    static const juce::Identifier QuantizePropertyId;
    static const juce::Identifier DelayPropertyId;
    static const juce::Identifier ReverbPropertyId;
    static const juce::Identifier VolumePropertyId;
    static const juce::Identifier TuningPropertyId;
    static const juce::Identifier NamePropertyId;
    // Several child types have a mode identifier of their own, which is why findPartChild takes it
    // as an argument. Pass the one that belongs to the child type, or the lookup may find no part.
    static const juce::Identifier ModifierModePropertyId;
    static const juce::Identifier ModifierDataPropertyId;
    static const juce::Identifier SeekerModePropertyId;
    static const juce::Identifier SeekerDataPropertyId;
    static const juce::Identifier BezierCurvesModePropertyId;
    static const juce::Identifier BezierCurvesDataPropertyId;
    static const juce::Identifier GestureCurveAssignmentsModePropertyId;
    static const juce::Identifier GestureCurveAssignmentsDataPropertyId;
    static const juce::Identifier EventCurveAssignmentsModePropertyId;
    static const juce::Identifier EventCurveAssignmentsDataPropertyId;
    static const juce::Identifier PatternModePropertyId;
    static const juce::Identifier PatternDataPropertyId;
    static const juce::Identifier PatternDurationPropertyId;

    // Settings, status and text.
    static const juce::Identifier ActiveModePropertyId;
    static const juce::Identifier AmpVolumePropertyId;
    static const juce::Identifier AnyEventsInLooperPropertyId;
    static const juce::Identifier AutoPowerDownPropertyId;
    static const juce::Identifier BatteryChargePercentPropertyId;
    static const juce::Identifier DeviceUiLockPropertyId;
    static const juce::Identifier MetronomeModePropertyId;
    static const juce::Identifier MidiModePropertyId;
    static const juce::Identifier MobileMidiModePropertyId;
    static const juce::Identifier VibrationPropertyId;
    static const juce::Identifier PitchBendRangePropertyId;
    static const juce::Identifier RootNotePropertyId;
    static const juce::Identifier ScalePropertyId;
    static const juce::Identifier TempoPropertyId;
    static const juce::Identifier SongNamePropertyId;
    static const juce::Identifier ModifiedPropertyId;
    static const juce::Identifier SpeakerEnablePropertyId;
    static const juce::Identifier TransportStatePropertyId;
    static const juce::Identifier TransportCommandPropertyId;
    static const juce::Identifier UpdateCommandPropertyId;
    // One text on the root covers all parts. With the checksums 7 and 4294967295 it reads
    // "7,4294967295"; the second value would not fit a signed 32-bit int.
    static const juce::Identifier PresetCrcsPropertyId;
    static const juce::Identifier ProgressMessagePropertyId;
    static const juce::Identifier QueueProgressMessagePropertyId;

    // Requests and triggers.
    static const juce::Identifier RequestAmpVolumePropertyId;
    // A request has a property apart from the value it asks for. Toggling this one asks, and the
    // answer goes into AnyEventsInLooperPropertyId, so storing an answer does not set off another
    // request.
    static const juce::Identifier RequestAnyEventsInLooperPropertyId;
    static const juce::Identifier RequestBatteryChargePercentPropertyId;
    static const juce::Identifier RequestLooperCrcsPropertyId;
    static const juce::Identifier RequestPresetCrcsPropertyId;
    static const juce::Identifier RequestDrumsPresetDataPropertyId;
    static const juce::Identifier RequestBassPresetDataPropertyId;
    static const juce::Identifier RequestChordsPresetDataPropertyId;
    static const juce::Identifier RequestLeadPresetDataPropertyId;
    static const juce::Identifier RequestSongDataPropertyId;
    static const juce::Identifier RequestTransportStatePropertyId;
    static const juce::Identifier RequestPresetDirWriteCounterPropertyId;
    static const juce::Identifier RequestSongDirWriteCounterPropertyId;
    static const juce::Identifier RequestSamplePoolDirWriteCounterPropertyId;
    static const juce::Identifier SendUserConfigPropertyId;
    static const juce::Identifier DfuModePropertyId;
    static const juce::Identifier RestartPropertyId;
    static const juce::Identifier EraseActiveLoopPropertyId;
    static const juce::Identifier EraseSongPropertyId;
    static const juce::Identifier TriggerReloadSynthPartPropertyId;
    static const juce::Identifier TriggerIncModifierVersionPropertyId;
    static const juce::Identifier TriggerIncSeekerVersionPropertyId;
    static const juce::Identifier TriggerStartDeviceDetectionPropertyId;
    static const juce::Identifier DrumsLoopsChangedPropertyId;
    static const juce::Identifier BassLoopsChangedPropertyId;
    static const juce::Identifier ChordsLoopsChangedPropertyId;
    static const juce::Identifier LeadLoopsChangedPropertyId;
    static const juce::Identifier DrumsModifiersChangedPropertyId;
    static const juce::Identifier BassModifiersChangedPropertyId;
    static const juce::Identifier ChordsModifiersChangedPropertyId;
    static const juce::Identifier LeadModifiersChangedPropertyId;
    static const juce::Identifier DrumsSeekersChangedPropertyId;
    static const juce::Identifier BassSeekersChangedPropertyId;
    static const juce::Identifier ChordsSeekersChangedPropertyId;
    static const juce::Identifier LeadSeekersChangedPropertyId;
    static const juce::Identifier DrumsPatternsChangedPropertyId;
    static const juce::Identifier BassPatternsChangedPropertyId;
    static const juce::Identifier ChordsPatternsChangedPropertyId;
    static const juce::Identifier LeadPatternsChangedPropertyId;
    static const juce::Identifier QueueLoadSongCompletePropertyId;
    static const juce::Identifier QueueLoadPresetCompletePropertyId;
    static const juce::Identifier QueueSongPullCompletePropertyId;
    static const juce::Identifier QueuePullPresetCompletePropertyId;
    static const juce::Identifier TriggerLoadSongCompletePropertyId;
    static const juce::Identifier TriggerLoadPresetCompletePropertyId;
    static const juce::Identifier PresetPullCompletePropertyId;
    static const juce::Identifier SongPullCompletePropertyId;
    static const juce::Identifier TriggerSaveCompletePropertyId;

    // File, slot and counter properties.
    static const juce::Identifier FileOpenForReadPropertyId;
    static const juce::Identifier FileOpenForWritePropertyId;
    static const juce::Identifier FileReadPropertyId;
    static const juce::Identifier FileReadSetLocalFilePropertyId;
    static const juce::Identifier FileWritePropertyId;
    static const juce::Identifier FileClosePropertyId;
    // One property carries all four strings of onFileCopyFile, so they arrive together in a single
    // change. With four properties, a listener would be called while some of them still held the
    // previous command's values.
    static const juce::Identifier FileCopyFilePropertyId;
    static const juce::Identifier FileRenameFilePropertyId;
    static const juce::Identifier FileRenameDirectoryPropertyId;
    static const juce::Identifier FileDeleteFilePropertyId;
    static const juce::Identifier FileGetFileCrcPropertyId;
    static const juce::Identifier FileListDirectoryPropertyId;
    static const juce::Identifier FileCreateDirectoryPropertyId;
    static const juce::Identifier FileDeleteDirectoryPropertyId;
    static const juce::Identifier FileListDirectoryPathPropertyId;
    static const juce::Identifier FileListDirectoryDataPropertyId;
    static const juce::Identifier FileListDirectoryUnansweredPropertyId;
    static const juce::Identifier PresetDirWriteCounterPropertyId;
    static const juce::Identifier SongDirWriteCounterPropertyId;
    static const juce::Identifier SamplePoolDirWriteCounterPropertyId;
    // Giving up has its own property, so no counter value has to be reserved to mean failure.
    static const juce::Identifier PresetDirWriteCounterUnansweredPropertyId;
    static const juce::Identifier SongDirWriteCounterUnansweredPropertyId;
    static const juce::Identifier SamplePoolDirWriteCounterUnansweredPropertyId;
    static const juce::Identifier AssignSongToSlotPropertyId;
    static const juce::Identifier SetSelectedSongSlotPropertyId;
    static const juce::Identifier AssignDrumPresetToSlotPropertyId;
    static const juce::Identifier AssignBassPresetToSlotPropertyId;
    static const juce::Identifier AssignChordPresetToSlotPropertyId;
    static const juce::Identifier AssignLeadPresetToSlotPropertyId;
    static const juce::Identifier SelectDrumPresetSlotPropertyId;
    static const juce::Identifier SelectBassPresetSlotPropertyId;
    static const juce::Identifier SelectChordPresetSlotPropertyId;
    static const juce::Identifier SelectLeadPresetSlotPropertyId;

protected:
    // The two overrides serve different starts: this one fills a newly created tree, while
    // processValueTree binds the member records to a tree that is there already. A new member
    // record has to be handled in both, or it works for only one kind of start.
    void initValueTree() override;
    void processValueTree() override;

private:
    // Takes the changed child as well as the property, because the same property name occurs once
    // per part and only the child says which part is meant. dispatchRoot needs no tree, since the
    // root holds each of its properties once.
    void dispatchPartChild (juce::ValueTree& tree, const juce::Identifier& property);
    void dispatchRoot (const juce::Identifier& property);
    // Shared by the modifier and seeker setters, which differ only in the identifiers they pass.
    // The 4 in triggers is not enforced, because an array parameter decays to a pointer; the
    // caller must supply an entry for each of the four parts.
    void writeListRecords (ModeId part, const juce::Identifier& listType, const juce::Identifier& modeProperty,
                           const juce::Identifier& itemType, const juce::Identifier& dataProperty,
                           const StringArray& records, const juce::Identifier* const triggers[4]);
    // Needs no item type, unlike the writer: the part and the list type lead to the list node, and
    // the data property is enough to read its records.
    StringArray readListRecords (ModeId part, const juce::Identifier& listType, const juce::Identifier& modeProperty,
                                 const juce::Identifier& dataProperty) const;
    // ValueTree::setProperty stays silent when the new value equals the old one, so writing the
    // same command twice would be heard once. These helpers are for values whose repetition must
    // still reach the listeners.
    void writeAnnouncingUnchanged (int value, const juce::Identifier& id);
    void writeAnnouncingUnchanged (const String& value, const juce::Identifier& id);

    // Copying is ruled out because a copy would duplicate the callbacks and whatever they capture.
    // The leak detector reports instances still alive at exit in debug builds.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoDeviceProperties)
};
