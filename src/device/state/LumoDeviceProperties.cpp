/*
 * Holds the instrument's state in one value tree and turns changes of that tree into typed
 * callbacks. Setters and requests write properties; valueTreePropertyChanged sends a root property
 * through the table in rootRows and a property of a per-part child through dispatchPartChild.
 * initValueTree builds the tree with its defaults, while processValueTree ties the member wrappers
 * to nodes that already exist. Requests and file commands travel as properties too, so a repeated
 * one has to be flipped or announced although unchanged. Records of a list are written before its
 * changed property is flipped, because the handler reads the list.
 */
#include "device/state/LumoDeviceProperties.h"

#include "content/library/PresetEntry.h"
#include "content/records/BezierCurvesEntry.h"
#include "content/records/MusicalNotes.h"
#include "foundation/DebugLog.h"
#include "foundation/FileCommsHelpers.h"

// These texts are the node and property names in the tree. Lookups such as findPartChild and
// getChildWithName compare them exactly, capitals included, so a node built under another spelling
// is not found and its wrapper stays as it was.
const juce::Identifier LumoDeviceProperties::LumoDevicePropertiesId ("Lumo");
const juce::Identifier LumoDeviceProperties::ModeSettingsId ("ModeSettings");
const juce::Identifier LumoDeviceProperties::ModeTuningId ("modeTuning");
const juce::Identifier LumoDeviceProperties::ModePresetNameId ("modePresetName");
// The plural names the list node of one part, the singular one record inside it. The mode property
// sits on the list and the data property on the record, which is why writeListRecords takes both
// types and both property names.
const juce::Identifier LumoDeviceProperties::ModifiersId ("Modifiers");
const juce::Identifier LumoDeviceProperties::ModifierId ("Modifier");
const juce::Identifier LumoDeviceProperties::SeekersId ("Seekers");
const juce::Identifier LumoDeviceProperties::SeekerId ("Seeker");
const juce::Identifier LumoDeviceProperties::BezierCurvesId ("BezierCurves");
const juce::Identifier LumoDeviceProperties::GestureCurveAssignmentsId ("GestureCurveAssignments");
const juce::Identifier LumoDeviceProperties::EventCurveAssignmentsId ("EventCurveAssignments");
const juce::Identifier LumoDeviceProperties::PatternsId ("Patterns");
const juce::Identifier LumoDeviceProperties::PatternId ("Pattern");
const juce::Identifier LumoDeviceProperties::LoopDataId ("LoopData");
const juce::Identifier LumoDeviceProperties::KitPatchId ("KitPatch");
const juce::Identifier LumoDeviceProperties::SynthPatchId ("SynthPatch");
const juce::Identifier LumoDeviceProperties::MixerPatchId ("MixerPatch");
const juce::Identifier LumoDeviceProperties::LumoUserParamsId ("LumoUserParams");
const juce::Identifier LumoDeviceProperties::PavonaLoadedSongsId ("PavonaLoadedSongs");
const juce::Identifier LumoDeviceProperties::PavonaLoadedPresetsId ("PavonaLoadedPresets");
// Names the part on the tuning, settings, preset name and loop nodes. Modifiers, seekers, curves,
// curve assignments and patterns use mode properties with names of their own, so findPartChild has
// to be told which one to compare.
const juce::Identifier LumoDeviceProperties::ModePropertyId ("mode");
const juce::Identifier LumoDeviceProperties::QuantizePropertyId ("quantize");
const juce::Identifier LumoDeviceProperties::DelayPropertyId ("delay");
const juce::Identifier LumoDeviceProperties::ReverbPropertyId ("reverb");
const juce::Identifier LumoDeviceProperties::VolumePropertyId ("volume");
const juce::Identifier LumoDeviceProperties::TuningPropertyId ("tuning");
const juce::Identifier LumoDeviceProperties::NamePropertyId ("name");
const juce::Identifier LumoDeviceProperties::ModifierModePropertyId ("modifierMode");
const juce::Identifier LumoDeviceProperties::ModifierDataPropertyId ("modifierData");
const juce::Identifier LumoDeviceProperties::SeekerModePropertyId ("seekerMode");
const juce::Identifier LumoDeviceProperties::SeekerDataPropertyId ("seekerData");
const juce::Identifier LumoDeviceProperties::BezierCurvesModePropertyId ("bezierCurvesMode");
const juce::Identifier LumoDeviceProperties::BezierCurvesDataPropertyId ("bezierCurvesData");
const juce::Identifier LumoDeviceProperties::GestureCurveAssignmentsModePropertyId ("gestureCurveAssignmentsMode");
const juce::Identifier LumoDeviceProperties::GestureCurveAssignmentsDataPropertyId ("gestureCurveAssignmentsData");
const juce::Identifier LumoDeviceProperties::EventCurveAssignmentsModePropertyId ("eventCurveAssignmentsMode");
const juce::Identifier LumoDeviceProperties::EventCurveAssignmentsDataPropertyId ("eventCurveAssignmentsData");
const juce::Identifier LumoDeviceProperties::PatternModePropertyId ("patternMode");
const juce::Identifier LumoDeviceProperties::PatternDataPropertyId ("patternData");
const juce::Identifier LumoDeviceProperties::PatternDurationPropertyId ("patternDuration");
const juce::Identifier LumoDeviceProperties::ActiveModePropertyId ("activeMode");
const juce::Identifier LumoDeviceProperties::AmpVolumePropertyId ("ampVolume");
const juce::Identifier LumoDeviceProperties::AnyEventsInLooperPropertyId ("anyEventsInLooper");
const juce::Identifier LumoDeviceProperties::AutoPowerDownPropertyId ("autoPowerDown");
const juce::Identifier LumoDeviceProperties::BatteryChargePercentPropertyId ("batteryChargePercent");
const juce::Identifier LumoDeviceProperties::DeviceUiLockPropertyId ("deviceUiLock");
const juce::Identifier LumoDeviceProperties::MetronomeModePropertyId ("metronomeMode");
const juce::Identifier LumoDeviceProperties::MidiModePropertyId ("midiMode");
const juce::Identifier LumoDeviceProperties::MobileMidiModePropertyId ("mobileMidiMode");
const juce::Identifier LumoDeviceProperties::VibrationPropertyId ("vibration");
const juce::Identifier LumoDeviceProperties::PitchBendRangePropertyId ("pitchBendRange");
const juce::Identifier LumoDeviceProperties::RootNotePropertyId ("rootNote");
const juce::Identifier LumoDeviceProperties::ScalePropertyId ("scale");
const juce::Identifier LumoDeviceProperties::TempoPropertyId ("tempo");
const juce::Identifier LumoDeviceProperties::SongNamePropertyId ("songName");
const juce::Identifier LumoDeviceProperties::ModifiedPropertyId ("modified");
const juce::Identifier LumoDeviceProperties::SpeakerEnablePropertyId ("speakerEnable");
const juce::Identifier LumoDeviceProperties::TransportStatePropertyId ("transportState");
const juce::Identifier LumoDeviceProperties::TransportCommandPropertyId ("transportCommand");
const juce::Identifier LumoDeviceProperties::UpdateCommandPropertyId ("updateCommand");
// Stored as one text of decimal numbers with commas between them, written by setPresetCrcs and
// read by getPresetCrcs.
const juce::Identifier LumoDeviceProperties::PresetCrcsPropertyId ("presetCrcs");
const juce::Identifier LumoDeviceProperties::ProgressMessagePropertyId ("progressMessage");
const juce::Identifier LumoDeviceProperties::QueueProgressMessagePropertyId ("queueProgressMessage");
// The request properties carry no data: their rows in rootRows ignore the value, so the change
// itself is the request. Writing the value that is already there would therefore ask for nothing.
const juce::Identifier LumoDeviceProperties::RequestAmpVolumePropertyId ("requestAmpVolume");
const juce::Identifier LumoDeviceProperties::RequestAnyEventsInLooperPropertyId ("requestAnyEventsInLooper");
const juce::Identifier LumoDeviceProperties::RequestBatteryChargePercentPropertyId ("requestBatteryChargePercent");
const juce::Identifier LumoDeviceProperties::RequestLooperCrcsPropertyId ("requestLooperCrcs");
const juce::Identifier LumoDeviceProperties::RequestPresetCrcsPropertyId ("requestPresetCrcs");
const juce::Identifier LumoDeviceProperties::RequestDrumsPresetDataPropertyId ("requestDrumsPresetData");
const juce::Identifier LumoDeviceProperties::RequestBassPresetDataPropertyId ("requestBassPresetData");
const juce::Identifier LumoDeviceProperties::RequestChordsPresetDataPropertyId ("requestChordsPresetData");
const juce::Identifier LumoDeviceProperties::RequestLeadPresetDataPropertyId ("requestLeadPresetData");
const juce::Identifier LumoDeviceProperties::RequestSongDataPropertyId ("requestSongData");
const juce::Identifier LumoDeviceProperties::RequestTransportStatePropertyId ("requestTransportState");
const juce::Identifier LumoDeviceProperties::RequestPresetDirWriteCounterPropertyId (
    "RequestPresetDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::RequestSongDirWriteCounterPropertyId (
    "RequestSongDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::RequestSamplePoolDirWriteCounterPropertyId (
    "RequestSamplePoolDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::SendUserConfigPropertyId ("sendUserConfig");
const juce::Identifier LumoDeviceProperties::DfuModePropertyId ("dfuMode");
const juce::Identifier LumoDeviceProperties::RestartPropertyId ("restart");
const juce::Identifier LumoDeviceProperties::EraseActiveLoopPropertyId ("eraseActiveLoop");
const juce::Identifier LumoDeviceProperties::EraseSongPropertyId ("eraseSong");
const juce::Identifier LumoDeviceProperties::TriggerReloadSynthPartPropertyId ("triggerReloadSynthPart");
const juce::Identifier LumoDeviceProperties::TriggerIncModifierVersionPropertyId ("triggerIncModifierVersion");
const juce::Identifier LumoDeviceProperties::TriggerIncSeekerVersionPropertyId ("triggerIncSeekerVersion");
const juce::Identifier LumoDeviceProperties::TriggerStartDeviceDetectionPropertyId ("triggerStartDeviceDetection");
// The changed properties from here to the patterns say that the data of one part is ready to be
// sent. Their handlers ignore the value and look the part's node up in the tree, so the node must
// be complete before the property changes.
const juce::Identifier LumoDeviceProperties::DrumsLoopsChangedPropertyId ("drumsLoopsChanged");
const juce::Identifier LumoDeviceProperties::BassLoopsChangedPropertyId ("bassLoopsChanged");
const juce::Identifier LumoDeviceProperties::ChordsLoopsChangedPropertyId ("chordsLoopsChanged");
const juce::Identifier LumoDeviceProperties::LeadLoopsChangedPropertyId ("leadLoopsChanged");
const juce::Identifier LumoDeviceProperties::DrumsModifiersChangedPropertyId ("drumsModifiersChanged");
const juce::Identifier LumoDeviceProperties::BassModifiersChangedPropertyId ("bassModifiersChanged");
const juce::Identifier LumoDeviceProperties::ChordsModifiersChangedPropertyId ("chordsModifiersChanged");
const juce::Identifier LumoDeviceProperties::LeadModifiersChangedPropertyId ("leadModifiersChanged");
const juce::Identifier LumoDeviceProperties::DrumsSeekersChangedPropertyId ("drumsSeekersChanged");
const juce::Identifier LumoDeviceProperties::BassSeekersChangedPropertyId ("bassSeekersChanged");
const juce::Identifier LumoDeviceProperties::ChordsSeekersChangedPropertyId ("chordsSeekersChanged");
const juce::Identifier LumoDeviceProperties::LeadSeekersChangedPropertyId ("leadSeekersChanged");
const juce::Identifier LumoDeviceProperties::DrumsPatternsChangedPropertyId ("drumsPatternsChanged");
const juce::Identifier LumoDeviceProperties::BassPatternsChangedPropertyId ("bassPatternsChanged");
const juce::Identifier LumoDeviceProperties::ChordsPatternsChangedPropertyId ("chordsPatternsChanged");
const juce::Identifier LumoDeviceProperties::LeadPatternsChangedPropertyId ("leadPatternsChanged");
const juce::Identifier LumoDeviceProperties::QueueLoadSongCompletePropertyId ("queueLoadSongComplete");
const juce::Identifier LumoDeviceProperties::QueueLoadPresetCompletePropertyId ("queueLoadPresetComplete");
const juce::Identifier LumoDeviceProperties::QueueSongPullCompletePropertyId ("queueSongPullComplete");
const juce::Identifier LumoDeviceProperties::QueuePullPresetCompletePropertyId ("queuePullPresetComplete");
const juce::Identifier LumoDeviceProperties::TriggerLoadSongCompletePropertyId ("triggerLoadSongComplete");
const juce::Identifier LumoDeviceProperties::TriggerLoadPresetCompletePropertyId ("triggerLoadPresetComplete");
const juce::Identifier LumoDeviceProperties::PresetPullCompletePropertyId ("presetPullComplete");
const juce::Identifier LumoDeviceProperties::SongPullCompletePropertyId ("songPullComplete");
const juce::Identifier LumoDeviceProperties::TriggerSaveCompletePropertyId ("triggerSaveComplete");
// Commands that need several texts pack them into one property with "|" between them, for instance
// folder and file name as "folder|name". The row in rootRows fixes how many fields are handed to
// the callback: 1, 2 or 4.
const juce::Identifier LumoDeviceProperties::FileOpenForReadPropertyId ("fileOpenForRead");
const juce::Identifier LumoDeviceProperties::FileOpenForWritePropertyId ("fileOpenForWrite");
const juce::Identifier LumoDeviceProperties::FileReadPropertyId ("fileRead");
const juce::Identifier LumoDeviceProperties::FileReadSetLocalFilePropertyId ("fileReadSetLocalFile");
const juce::Identifier LumoDeviceProperties::FileWritePropertyId ("fileWrite");
const juce::Identifier LumoDeviceProperties::FileClosePropertyId ("fileClose");
const juce::Identifier LumoDeviceProperties::FileCopyFilePropertyId ("fileCopyFile");
const juce::Identifier LumoDeviceProperties::FileRenameFilePropertyId ("fileRenameFile");
const juce::Identifier LumoDeviceProperties::FileRenameDirectoryPropertyId ("fileRenameDirectory");
const juce::Identifier LumoDeviceProperties::FileDeleteFilePropertyId ("fileDeleteFile");
const juce::Identifier LumoDeviceProperties::FileGetFileCrcPropertyId ("fileGetFileCrc");
const juce::Identifier LumoDeviceProperties::FileListDirectoryPropertyId ("fileListDirectory");
const juce::Identifier LumoDeviceProperties::FileCreateDirectoryPropertyId ("fileCreateDirectory");
const juce::Identifier LumoDeviceProperties::FileDeleteDirectoryPropertyId ("fileDeleteDirectory");
const juce::Identifier LumoDeviceProperties::FileListDirectoryPathPropertyId ("fileListDirectoryPath");
const juce::Identifier LumoDeviceProperties::FileListDirectoryDataPropertyId ("fileListDirectoryData");
const juce::Identifier LumoDeviceProperties::FileListDirectoryUnansweredPropertyId ("fileListDirectoryUnanswered");
const juce::Identifier LumoDeviceProperties::PresetDirWriteCounterPropertyId ("PresetDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::SongDirWriteCounterPropertyId ("SongDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::SamplePoolDirWriteCounterPropertyId (
    "SamplePoolDirWriteCounterPropertyId");
const juce::Identifier LumoDeviceProperties::PresetDirWriteCounterUnansweredPropertyId (
    "presetDirWriteCounterUnanswered");
const juce::Identifier LumoDeviceProperties::SongDirWriteCounterUnansweredPropertyId ("songDirWriteCounterUnanswered");
const juce::Identifier LumoDeviceProperties::SamplePoolDirWriteCounterUnansweredPropertyId (
    "samplePoolDirWriteCounterUnanswered");
// The assign and select properties hold a slot number. The file name is not part of the value: the
// assign handlers read it from the loaded songs or presets at that slot, so it has to be stored
// there first.
const juce::Identifier LumoDeviceProperties::AssignSongToSlotPropertyId ("AssignSongToSlotProperty");
const juce::Identifier LumoDeviceProperties::SetSelectedSongSlotPropertyId ("SetSelectedSongSlotProperty");
const juce::Identifier LumoDeviceProperties::AssignDrumPresetToSlotPropertyId ("AssignDrumPresetToSlotProperty");
const juce::Identifier LumoDeviceProperties::AssignBassPresetToSlotPropertyId ("AssignBassPresetToSlotProperty");
const juce::Identifier LumoDeviceProperties::AssignChordPresetToSlotPropertyId ("AssignChordPresetToSlotProperty");
const juce::Identifier LumoDeviceProperties::AssignLeadPresetToSlotPropertyId ("AssignLeadPresetToSlotProperty");
const juce::Identifier LumoDeviceProperties::SelectDrumPresetSlotPropertyId ("SelectDrumPresetSlotProperty");
const juce::Identifier LumoDeviceProperties::SelectBassPresetSlotPropertyId ("SelectBassPresetSlotProperty");
const juce::Identifier LumoDeviceProperties::SelectChordPresetSlotPropertyId ("SelectChordPresetSlotProperty");
const juce::Identifier LumoDeviceProperties::SelectLeadPresetSlotPropertyId ("SelectLeadPresetSlotProperty");

namespace
{
const char* const logTag = "LumoProperties";

// Calls a callback that may not be set; an empty std::function would throw if it were called. The
// arguments are worked out before the check, so a conversion such as getPresetCrcs runs even when
// nobody listens.
template <typename Callback, typename... Args>
void call (const Callback& callback, Args&&... args)
{
    if (callback)
        callback (std::forward<Args> (args)...);
}

// Keeps the low eight bits of the number: 200 stays 200, 300 becomes 44 and -1 becomes 255. Values
// outside 0 to 255 wrap and are not clamped.
juce::uint8 low8 (const juce::var& v)
{
    return (juce::uint8) (int) v;
}
// Reads the low eight bits as a signed number, so a byte stored as 255 and a number stored as -1
// both arrive as -1, and 200 arrives as -56.
juce::int8 signed8 (const juce::var& v)
{
    return (juce::int8) (juce::uint8) (int) v;
}
// A property that was never set is void and counts as false. Other values go through int, so a
// stored true gives 1 and counts as true, while 0.4 is cut to 0 and counts as false.
bool truth (const juce::var& v)
{
    return v.isVoid() ? false : (int) v != 0;
}
// Goes from the part name stored on a node back to its id, the reverse of findPartChild, which
// turns the id into a name to compare.
LumoMode::ModeId partOf (const juce::ValueTree& tree, const juce::Identifier& modeProperty)
{
    return LumoMode::getModeId (tree.getProperty (modeProperty).toString());
}

/** The text split at "|", a double-quoted stretch kept whole with its quotes;
    missing fields are empty texts. */
juce::StringArray fields (const juce::var& v, int count)
{
    // The padding lets callers index up to count without a check: "a|b" with a count of 4 gives
    // "a", "b" and two empty texts. An empty value has no tokens at all and becomes four empty
    // texts. Fields beyond count stay in the array.
    auto parts = juce::StringArray::fromTokens (v.toString(), "|", "\"");
    while (parts.size() < count)
        parts.add ({});
    return parts;
}

/** True when a "/"-separated segment of the path is "..", which would reach
    outside the folder the instrument's file commands address. */
bool climbsOut (const juce::String& path)
{
    // Quotes are taken out first, because fields leaves them in place and a quoted ".." would not
    // match otherwise. Only a whole segment counts: "a/../b" is refused, while "a..b" and "..a"
    // pass.
    for (const auto& segment : juce::StringArray::fromTokens (path.removeCharacters ("\"'"), "/", ""))
        if (segment.trim() == "..")
            return true;
    return false;
}

/** The fields of a file command (one field: the whole text), or nothing when
    one of them climbs out. */
bool pathFields (const juce::Identifier& property, const juce::var& v, int count, juce::StringArray& out)
{
    // A single-field command is not split, so a "|" in its text stays part of the path. With more
    // fields the text is cut by fields, which guarantees that out has at least count entries for
    // the loop below.
    out = count == 1 ? juce::StringArray (v.toString()) : fields (v, count);
    for (int i = 0; i < count; ++i)
    {
        // One refused field stops the whole command. The fields after it are not looked at, so a
        // command logs at most one line here.
        if (climbsOut (out[i]))
        {
            DebugLog (logTag,
                      "ERROR - refused " + property.toString() + " with a path outside its folder: " + v.toString());
            return false;
        }
    }
    return true;
}

// Reads an unsigned 32-bit number from decimal text, also when the text was written as a signed
// one. Leading blanks and one sign are skipped and reading stops at the first character that is no
// digit: "12x" gives 12 and an empty text gives 0.
juce::uint32 parseDecimal (const juce::String& field)
{
    auto p = field.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    juce::uint32 value = 0; // unsigned arithmetic keeps the value modulo 2^32
    for (; ! p.isEmpty() && p.isDigit(); ++p)
        value = value * 10u + (juce::uint32) (*p - '0');
    // Negating in unsigned arithmetic keeps the bit pattern: "-1" gives 4294967295, the same
    // result as the text "4294967295".
    return negative ? 0u - value : value;
}

// Collects one property from the direct children, in their order. An invalid list has no children
// and gives an empty array, which readListRecords relies on when the part has no such node.
juce::StringArray dataTexts (const juce::ValueTree& list, const juce::Identifier& dataProperty)
{
    juce::StringArray texts;
    for (const auto& child : list)
        texts.add (child.getProperty (dataProperty).toString());
    return texts;
}

// Start values for the settings of one part. hasDelay tells whether the settings node gets a delay
// property at all; the delay number means nothing when it is false.
struct PartAudioDefaults
{
    int delay, reverb, volume;
    bool hasDelay;
};

// Used when the tree is built and again when a preset is activated, so a number changed here
// alters both. Drums get reverb 255 and no delay, Bass and Chords delay 50 and reverb 100, Lead
// delay 100 and reverb 129.
PartAudioDefaults audioDefaults (int part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return { 0, 255, 200, false };
        case LumoMode::Bass:
        case LumoMode::Chords:
            return { 50, 100, 200, true };
        case LumoMode::Lead:
            return { 100, 129, 200, true };
        default:
            return { 0, 0, 200, true };
    }
}

// The order matters: initValueTree pairs these entries by index with its array of loop wrappers,
// so the two must be reordered together.
constexpr LumoMode::ModeId playingParts[] = { LumoMode::Drums, LumoMode::Bass, LumoMode::Chords, LumoMode::Lead };

using P = LumoDeviceProperties;

/** One root property with the conversion to its callback. */
struct RootRow
{
    // A reference is enough because the rows refer to static members, which live as long as the
    // program does.
    const juce::Identifier& id;
    // A plain function pointer, so a handler cannot capture anything; the object it works on comes
    // in as the first argument.
    void (*handle) (P&, const juce::Identifier&, const juce::var&);
};

// Passes on no loop data, only the signal that there is some: the callback runs when the part has
// a loop node and stays silent when that node is missing.
void sendLoops (P& p, const LumoDeviceProperties::Trigger& callback, LumoMode::ModeId part)
{
    if (callback && P::findPartChild (p.valueTree, P::LoopDataId, P::ModePropertyId, part).isValid())
        callback();
}

// Hands the records of one part to its callback. A list node without children sends an empty
// array, which tells the receiver that the part has no records, while a missing node sends
// nothing. The callback is checked first so that no search or copy is made for nobody.
void sendTexts (P& p, const std::function<void (juce::StringArray)>& callback, LumoMode::ModeId part,
                const juce::Identifier& listType, const juce::Identifier& modeProperty,
                const juce::Identifier& dataProperty)
{
    if (! callback)
        return;
    const auto list = P::findPartChild (p.valueTree, listType, modeProperty, part);
    if (list.isValid())
        callback (dataTexts (list, dataProperty));
}

// Works like sendTexts but pairs each pattern text with its duration. The pairs keep the order of
// the nodes, and a part with an empty list still gets its callback, with no patterns in it.
void sendPatterns (P& p, const std::function<void (P::PatternList)>& callback, LumoMode::ModeId part)
{
    if (! callback)
        return;
    const auto list = P::findPartChild (p.valueTree, P::PatternsId, P::PatternModePropertyId, part);
    if (! list.isValid())
        return;
    // The duration goes through a 64-bit integer because its unsigned range reaches past the
    // largest int: 3000000000 does not fit a signed 32-bit number but comes through this path
    // unchanged.
    P::PatternList patterns;
    for (const auto& child : list)
        patterns.emplace_back (child.getProperty (P::PatternDataPropertyId).toString(),
                               (juce::uint32) (juce::int64) child.getProperty (P::PatternDurationPropertyId));
    callback (std::move (patterns));
}

// The value holds only the slot, so the file name is read from the part's list of loaded presets
// at the time of the call. An index without a child gives an invalid node and thus an empty file
// name, and the callback is still called with it.
void assignPreset (P& p, LumoMode::ModeId part, const juce::var& v)
{
    if (! p.onAssignPresetToSlot)
        return;
    const auto slot = low8 (v);
    const auto list = p.loadedPresets.valueTree.getChildWithName (PavonaLoadedPresets::getListId (part));
    const auto file = list.getChild (slot).getProperty (PavonaLoadedPresets::PresetFilenamePropertyId).toString();
    p.onAssignPresetToSlot (part, file, slot);
}

// A row for a property whose change is the whole message. The value is dropped, so flipping
// between true and false gives one call per flip, whichever way it goes.
#define LUMO_TRIGGER(Id, Callback)                                                                                     \
    {                                                                                                                  \
        P::Id, [] (P& p, const juce::Identifier&, const juce::var&) { call (p.Callback); }                             \
    }
// A row that converts the value and passes it on. The trailing arguments are expressions placed
// inside the handler, where v is the new value and p the object, and there may be several, such as
// a part and a slot. The attribute is needed for the row that ignores v and reads through p
// instead.
#define LUMO_VALUE(Id, Callback, ...)                                                                                  \
    {                                                                                                                  \
        P::Id, [] (P& p, const juce::Identifier&, [[maybe_unused]] const juce::var& v)                                 \
        { call (p.Callback, __VA_ARGS__); }                                                                            \
    }
// A row for a file command. Its trailing arguments pick from f, the fields cut out of the value,
// and must stay below count, since no more than count fields are checked. The callback is tested
// first, so without a listener the text is neither split nor logged as refused.
#define LUMO_PATH(Id, Callback, count, ...)                                                                            \
    {                                                                                                                  \
        P::Id, [] (P& p, const juce::Identifier& id, const juce::var& v)                                               \
        {                                                                                                              \
            juce::StringArray f;                                                                                       \
            if (p.Callback && pathFields (id, v, count, f))                                                            \
                p.Callback (__VA_ARGS__);                                                                              \
        }                                                                                                              \
    }

// The table from root property to handler that dispatchRoot searches from the top. A new root
// property needs a row here to reach its callback; the first row with a matching name wins, so a
// second one for the same name would never run.
const std::vector<RootRow>& rootRows()
{
    static const std::vector<RootRow> rows {
        LUMO_VALUE (ActiveModePropertyId, onActiveMode, (LumoMode::ModeId) (int) v),
        LUMO_VALUE (AmpVolumePropertyId, onAmpVolume, low8 (v)),
        LUMO_VALUE (AnyEventsInLooperPropertyId, onAnyEventsInLooper, truth (v)),
        LUMO_VALUE (AutoPowerDownPropertyId, onAutoPowerDown, truth (v)),
        LUMO_VALUE (BatteryChargePercentPropertyId, onBatteryChargePercent, low8 (v)),
        LUMO_VALUE (DeviceUiLockPropertyId, onDeviceUiLock, truth (v)),
        LUMO_TRIGGER (DfuModePropertyId, onTriggerDfuMode),
        LUMO_TRIGGER (EraseActiveLoopPropertyId, onTriggerEraseActiveLoop),
        LUMO_TRIGGER (EraseSongPropertyId, onTriggerEraseSong),
        LUMO_PATH (FileCopyFilePropertyId, onFileCopyFile, 4, f[0], f[1], f[2], f[3]),
        LUMO_TRIGGER (FileClosePropertyId, onFileClose),
        LUMO_PATH (FileCreateDirectoryPropertyId, onFileCreateDirectory, 1, f[0]),
        LUMO_PATH (FileDeleteDirectoryPropertyId, onFileDeleteDirectory, 1, f[0]),
        LUMO_PATH (FileDeleteFilePropertyId, onFileDeleteFile, 2, f[0], f[1]),
        LUMO_PATH (FileGetFileCrcPropertyId, onFileGetFileCrc, 2, f[0], f[1]),
        LUMO_PATH (FileListDirectoryPropertyId, onFileListDirectory, 1, f[0]),
        LUMO_VALUE (FileListDirectoryPathPropertyId, onFileListDirectoryPath, v.toString()),
        LUMO_VALUE (FileListDirectoryDataPropertyId, onFileListDirectoryData, v.toString()),
        LUMO_VALUE (FileListDirectoryUnansweredPropertyId, onFileListDirectoryUnanswered, v.toString()),
        LUMO_PATH (FileOpenForReadPropertyId, onFileOpenForRead, 2, f[0], f[1]),
        LUMO_PATH (FileOpenForWritePropertyId, onFileOpenForWrite, 2, f[0], f[1]),
        LUMO_TRIGGER (FileReadPropertyId, onFileRead),
        LUMO_VALUE (FileReadSetLocalFilePropertyId, onFileReadSetLocalFile, v.toString()),
        { P::FileWritePropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v)
          {
              // Checked before decoding so that a block of file data is not converted when nobody
              // takes it.
              if (! p.onFileWrite)
                  return;
              juce::MemoryOutputStream bytes;
              // File data travels through the tree as Base64 text, as a property holds it in text
              // form. When decoding fails the stream may already hold the first bytes; returning
              // here drops them, so no part of a damaged block is passed on.
              if (! juce::Base64::convertFromBase64 (bytes, v.toString()))
              {
                  DebugLog (logTag, "ERROR - fileWrite data is not Base64; nothing written");
                  return;
              }
              // This points into the stream's own memory and is good only while bytes exists,
              // which covers building the list on the next line.
              const auto* data = static_cast<const juce::uint8*> (bytes.getData());
              p.onFileWrite (P::ByteList (data, data + bytes.getDataSize()));
          } },
        LUMO_PATH (FileRenameDirectoryPropertyId, onFileRenameDirectory, 2, f[0], f[1]),
        LUMO_PATH (FileRenameFilePropertyId, onFileRenameFile, 4, f[0], f[1], f[2], f[3]),
        LUMO_TRIGGER (RequestPresetDirWriteCounterPropertyId, onRequestPresetDirWriteCounter),
        LUMO_TRIGGER (RequestSongDirWriteCounterPropertyId, onRequestSongDirWriteCounter),
        LUMO_TRIGGER (RequestSamplePoolDirWriteCounterPropertyId, onRequestSamplePoolDirWriteCounter),
        LUMO_VALUE (PresetDirWriteCounterPropertyId, onPresetDirWriteCounter, (int) v),
        LUMO_VALUE (SongDirWriteCounterPropertyId, onSongDirWriteCounter, (int) v),
        LUMO_VALUE (SamplePoolDirWriteCounterPropertyId, onSamplePoolDirWriteCounter, (int) v),
        LUMO_TRIGGER (PresetDirWriteCounterUnansweredPropertyId, onPresetDirWriteCounterUnanswered),
        LUMO_TRIGGER (SongDirWriteCounterUnansweredPropertyId, onSongDirWriteCounterUnanswered),
        LUMO_TRIGGER (SamplePoolDirWriteCounterUnansweredPropertyId, onSamplePoolDirWriteCounterUnanswered),
        { P::AssignSongToSlotPropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v)
          {
              // Same steps as assignPreset, but the songs sit directly under the loaded songs
              // node, with no list per part in between.
              if (! p.onAssignSongToSlot)
                  return;
              // The slot is cut to a byte before it is used as an index, so the name is looked up
              // under the same number that the callback receives.
              const auto slot = low8 (v);
              p.onAssignSongToSlot (p.loadedSongs.valueTree.getChild (slot)
                                        .getProperty (PavonaLoadedSongs::SongFilenamePropertyId)
                                        .toString(),
                                    slot);
          } },
        { P::AssignDrumPresetToSlotPropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v) { assignPreset (p, LumoMode::Drums, v); } },
        { P::AssignBassPresetToSlotPropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v) { assignPreset (p, LumoMode::Bass, v); } },
        { P::AssignChordPresetToSlotPropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v) { assignPreset (p, LumoMode::Chords, v); } },
        { P::AssignLeadPresetToSlotPropertyId,
          [] (P& p, const juce::Identifier&, const juce::var& v) { assignPreset (p, LumoMode::Lead, v); } },
        LUMO_VALUE (SetSelectedSongSlotPropertyId, onSetSelectedSongSlot, low8 (v)),
        LUMO_VALUE (SelectDrumPresetSlotPropertyId, onSelectPresetSlot, LumoMode::Drums, low8 (v)),
        LUMO_VALUE (SelectBassPresetSlotPropertyId, onSelectPresetSlot, LumoMode::Bass, low8 (v)),
        LUMO_VALUE (SelectChordPresetSlotPropertyId, onSelectPresetSlot, LumoMode::Chords, low8 (v)),
        LUMO_VALUE (SelectLeadPresetSlotPropertyId, onSelectPresetSlot, LumoMode::Lead, low8 (v)),
        LUMO_TRIGGER (TriggerIncModifierVersionPropertyId, onTriggerIncModifierVersion),
        LUMO_TRIGGER (TriggerIncSeekerVersionPropertyId, onTriggerIncSeekerVersion),
        LUMO_TRIGGER (TriggerLoadPresetCompletePropertyId, onTriggerLoadPresetComplete),
        LUMO_TRIGGER (TriggerLoadSongCompletePropertyId, onTriggerLoadSongComplete),
        LUMO_VALUE (MetronomeModePropertyId, onMetronomeMode, (e_metronome_mode) (int) v),
        LUMO_VALUE (MidiModePropertyId, onMidiMode, (P::MidiMode) (int) v),
        LUMO_VALUE (MobileMidiModePropertyId, onMobileMidiMode, truth (v)),
        LUMO_VALUE (VibrationPropertyId, onVibration, truth (v)),
        LUMO_VALUE (PitchBendRangePropertyId, onPitchBendRange, low8 (v)),
        LUMO_VALUE (PresetCrcsPropertyId, onPresetCrcs, p.getPresetCrcs()),
        LUMO_TRIGGER (PresetPullCompletePropertyId, onTriggerPresetPullComplete),
        LUMO_VALUE (QueueProgressMessagePropertyId, onQueueProgressMessage, v.toString()),
        LUMO_VALUE (ProgressMessagePropertyId, onProgressMessage, v.toString()),
        LUMO_TRIGGER (QueueLoadSongCompletePropertyId, onQueueLoadSongComplete),
        LUMO_TRIGGER (QueueLoadPresetCompletePropertyId, onQueueLoadPresetComplete),
        LUMO_TRIGGER (QueuePullPresetCompletePropertyId, onQueuePullPresetComplete),
        LUMO_TRIGGER (QueueSongPullCompletePropertyId, onQueuePullSongComplete),
        LUMO_TRIGGER (TriggerReloadSynthPartPropertyId, onTriggerReloadSynthPart),
        LUMO_TRIGGER (RequestAmpVolumePropertyId, onRequestAmpVolume),
        LUMO_TRIGGER (RequestAnyEventsInLooperPropertyId, onRequestAnyEventsInLooper),
        LUMO_TRIGGER (RequestBatteryChargePercentPropertyId, onRequestBatteryChargePercent),
        LUMO_TRIGGER (RequestLooperCrcsPropertyId, onRequestLooperCrcs),
        LUMO_TRIGGER (RequestPresetCrcsPropertyId, onRequestPresetCrcs),
        LUMO_TRIGGER (RequestBassPresetDataPropertyId, onRequestBassPresetData),
        LUMO_TRIGGER (RequestChordsPresetDataPropertyId, onRequestChordsPresetData),
        LUMO_TRIGGER (RequestDrumsPresetDataPropertyId, onRequestDrumsPresetData),
        LUMO_TRIGGER (RequestLeadPresetDataPropertyId, onRequestLeadPresetData),
        LUMO_TRIGGER (RequestSongDataPropertyId, onRequestSongData),
        LUMO_TRIGGER (RequestTransportStatePropertyId, onRequestTransportState),
        LUMO_TRIGGER (RestartPropertyId, onTriggerRestart),
        LUMO_VALUE (RootNotePropertyId, onRootNote, signed8 (v)),
        LUMO_TRIGGER (TriggerSaveCompletePropertyId, onTriggerSaveComplete),
        LUMO_VALUE (ScalePropertyId, onScale, signed8 (v)),
        LUMO_TRIGGER (SendUserConfigPropertyId, onSendUserConfig),
        LUMO_VALUE (SongNamePropertyId, onSongName, v.toString()),
        LUMO_VALUE (ModifiedPropertyId, onSongModified, truth (v)),
        LUMO_TRIGGER (SongPullCompletePropertyId, onTriggerSongPullComplete),
        LUMO_VALUE (SpeakerEnablePropertyId, onSpeakerEnable, truth (v)),
        LUMO_VALUE (TempoPropertyId, onTempo, (float) (double) v),
        LUMO_VALUE (TransportCommandPropertyId, onTransportCommand, low8 (v)),
        LUMO_VALUE (TransportStatePropertyId, onTransportState, low8 (v)),
        { P::BassLoopsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendLoops (p, p.onTriggerSendBassLoops, LumoMode::Bass); } },
        { P::ChordsLoopsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendLoops (p, p.onTriggerSendChordsLoops, LumoMode::Chords); } },
        { P::DrumsLoopsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendLoops (p, p.onTriggerSendDrumsLoops, LumoMode::Drums); } },
        { P::LeadLoopsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendLoops (p, p.onTriggerSendLeadLoops, LumoMode::Lead); } },
#define LUMO_TEXTS(Id, Callback, part, List, Mode, Data)                                                               \
    {                                                                                                                  \
        P::Id, [] (P& p, const juce::Identifier&, const juce::var&)                                                    \
        { sendTexts (p, p.Callback, LumoMode::part, P::List, P::Mode, P::Data); }                                      \
    }
        LUMO_TEXTS (BassModifiersChangedPropertyId, onTriggerSendBassModifiers, Bass, ModifiersId,
                    ModifierModePropertyId, ModifierDataPropertyId),
        LUMO_TEXTS (ChordsModifiersChangedPropertyId, onTriggerSendChordsModifiers, Chords, ModifiersId,
                    ModifierModePropertyId, ModifierDataPropertyId),
        LUMO_TEXTS (DrumsModifiersChangedPropertyId, onTriggerSendDrumsModifiers, Drums, ModifiersId,
                    ModifierModePropertyId, ModifierDataPropertyId),
        LUMO_TEXTS (LeadModifiersChangedPropertyId, onTriggerSendLeadModifiers, Lead, ModifiersId,
                    ModifierModePropertyId, ModifierDataPropertyId),
        LUMO_TEXTS (BassSeekersChangedPropertyId, onTriggerSendBassSeekers, Bass, SeekersId, SeekerModePropertyId,
                    SeekerDataPropertyId),
        LUMO_TEXTS (ChordsSeekersChangedPropertyId, onTriggerSendChordsSeekers, Chords, SeekersId, SeekerModePropertyId,
                    SeekerDataPropertyId),
        LUMO_TEXTS (DrumsSeekersChangedPropertyId, onTriggerSendDrumsSeekers, Drums, SeekersId, SeekerModePropertyId,
                    SeekerDataPropertyId),
        LUMO_TEXTS (LeadSeekersChangedPropertyId, onTriggerSendLeadSeekers, Lead, SeekersId, SeekerModePropertyId,
                    SeekerDataPropertyId),
#undef LUMO_TEXTS
        { P::BassPatternsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendPatterns (p, p.onTriggerSendBassPatterns, LumoMode::Bass); } },
        { P::ChordsPatternsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendPatterns (p, p.onTriggerSendChordsPatterns, LumoMode::Chords); } },
        { P::DrumsPatternsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendPatterns (p, p.onTriggerSendDrumsPatterns, LumoMode::Drums); } },
        { P::LeadPatternsChangedPropertyId, [] (P& p, const juce::Identifier&, const juce::var&)
          { sendPatterns (p, p.onTriggerSendLeadPatterns, LumoMode::Lead); } },
        LUMO_VALUE (UpdateCommandPropertyId, onUpdateCommand, low8 (v)),
        LUMO_TRIGGER (TriggerStartDeviceDetectionPropertyId, onTriggerStartDeviceDetection),
    };
    return rows;
}

#undef LUMO_TRIGGER
#undef LUMO_VALUE
#undef LUMO_PATH
} // namespace

// Only names the type of the root node; the tree's content comes from initValueTree or is picked
// up by processValueTree.
LumoDeviceProperties::LumoDeviceProperties (const juce::Identifier& treeType) : ValueTreeWrapper (treeType) {}

// Members go in reverse order of declaration: loops first, callbacks last.
LumoDeviceProperties::~LumoDeviceProperties() = default;

//==============================================================================
juce::ValueTree LumoDeviceProperties::findPartChild (const juce::ValueTree& node, const juce::Identifier& type,
                                                     const juce::Identifier& modeProperty, int part)
{
    // The part is compared by its name, since nodes store the name and not the number. The first
    // child with the right type and name is returned. No match gives an invalid tree, on which
    // reads yield their default, so getters can chain on the result while setters test isValid
    // first.
    const juce::String name = LumoMode::getName (part);
    for (const auto& child : node)
        if (child.getType() == type && child.getProperty (modeProperty).toString() == name)
            return child;
    return {};
}

// Fills a new tree with defaults and the nodes that other methods expect to find. Setters and list
// writers do not create a missing per-part node but return without writing, so a node left out
// here would make them do nothing.
void LumoDeviceProperties::initValueTree()
{
    auto& node = valueTree;
    // File commands go straight onto the node; everything else through the base.
    auto file = [&node] (const juce::Identifier& id, const juce::var& value) { node.setProperty (id, value, nullptr); };

    setValue (0, AmpVolumePropertyId, false);
    setValue (false, AnyEventsInLooperPropertyId, false);
    setValue (0, AutoPowerDownPropertyId, false);
    setValue (0, BatteryChargePercentPropertyId, false);
    setValue (false, DeviceUiLockPropertyId, false);
    setValue ((int) kMetronomeOn, MetronomeModePropertyId, false);
    setValue ((int) MidiModeSingle, MidiModePropertyId, false);
    setValue (true, MobileMidiModePropertyId, false);
    setValue (12, PitchBendRangePropertyId, false);
    setValue (MusicalNotes::getNote ("C"), RootNotePropertyId, false);
    setValue (0, ScalePropertyId, false);
    setValue (120.0f, TempoPropertyId, false);
    setValue (juce::String(), SongNamePropertyId, false);
    setValue (false, ModifiedPropertyId, false);
    setValue (true, SpeakerEnablePropertyId, false);
    setValue (0, TransportStatePropertyId, false);
    // Lies outside the byte range on purpose of telling commands apart: the stored value differs
    // from any command from 0 to 255, so even a first command of 0 is a change.
    setValue (-1, TransportCommandPropertyId, false);
    setValue (0, UpdateCommandPropertyId, false);
    // Goes through the setter so that the start text has the comma form that getPresetCrcs takes
    // apart.
    setPresetCrcs ({ 0, 0, 0, 0 });
    setProgressMessage ({});

    // The handlers of these properties ignore the value. Setting them to false gives toggleValue a
    // defined state to flip, and the first flip is then a change.
    for (const auto* id : { &RequestAmpVolumePropertyId,
                            &RequestLooperCrcsPropertyId,
                            &RequestPresetCrcsPropertyId,
                            &RequestSongDataPropertyId,
                            &RequestTransportStatePropertyId,
                            &EraseActiveLoopPropertyId,
                            &EraseSongPropertyId,
                            &TriggerIncModifierVersionPropertyId,
                            &TriggerIncSeekerVersionPropertyId,
                            &DrumsModifiersChangedPropertyId,
                            &BassModifiersChangedPropertyId,
                            &ChordsModifiersChangedPropertyId,
                            &LeadModifiersChangedPropertyId,
                            &DrumsSeekersChangedPropertyId,
                            &BassSeekersChangedPropertyId,
                            &ChordsSeekersChangedPropertyId,
                            &LeadSeekersChangedPropertyId,
                            &DrumsPatternsChangedPropertyId,
                            &BassPatternsChangedPropertyId,
                            &ChordsPatternsChangedPropertyId,
                            &LeadPatternsChangedPropertyId,
                            &QueueLoadSongCompletePropertyId,
                            &QueueLoadPresetCompletePropertyId,
                            &QueueSongPullCompletePropertyId,
                            &TriggerLoadSongCompletePropertyId,
                            &TriggerLoadPresetCompletePropertyId,
                            &PresetPullCompletePropertyId,
                            &SongPullCompletePropertyId })
        setValue (false, *id, false);

    // Start values for the file commands and their results. Once a command holds a text, writing
    // the same text again is no change to the tree, which is why the doFile methods announce an
    // unchanged write.
    file (FileOpenForReadPropertyId, juce::String());
    file (FileOpenForWritePropertyId, juce::String());
    file (FileReadPropertyId, 0);
    file (FileWritePropertyId, juce::String());
    file (FileClosePropertyId, 0);
    file (FileCopyFilePropertyId, juce::String());
    file (FileRenameFilePropertyId, juce::String());
    file (FileRenameDirectoryPropertyId, juce::String());
    file (FileDeleteFilePropertyId, juce::String());
    file (FileGetFileCrcPropertyId, 0);
    file (FileListDirectoryPropertyId, juce::String());
    file (FileCreateDirectoryPropertyId, juce::String());
    file (FileDeleteDirectoryPropertyId, juce::String());
    file (FileListDirectoryPathPropertyId, juce::String());
    file (FileListDirectoryDataPropertyId, juce::String());

    kitPatch.wrapOrCreate (node);

    // The three synth nodes have the same type and differ only in their mode property, so their
    // order in this array must match synthParts below.
    LumoSynthPatch* synths[] = { &bassSynthPatch, &chordsSynthPatch, &leadSynthPatch };
    const LumoMode::ModeId synthParts[] = { LumoMode::Bass, LumoMode::Chords, LumoMode::Lead };
    for (int i = 0; i < 3; ++i)
    {
        // Made without a parent, so that the mode can be set before the node joins the tree. A
        // listener that hears of the new child then finds the part name already on it.
        synths[i]->wrapOrCreate (juce::ValueTree());
        synths[i]->valueTree.setProperty (LumoSynthPatch::ModePropertyId, LumoMode::getName (synthParts[i]), nullptr);
        node.appendChild (synths[i]->valueTree, nullptr);
    }

    mixerPatch.wrapOrCreate (node);

    // Adds one node of the given type for each of the four parts. The mode property is written
    // first and fill adds the rest; an empty fill leaves a node with nothing but its part, which
    // is how the record lists start out.
    auto appendForEachPart = [&node] (const std::function<void (juce::ValueTree&, LumoMode::ModeId)>& fill,
                                      const juce::Identifier& type, const juce::Identifier& modeProperty)
    {
        for (auto part : playingParts)
        {
            juce::ValueTree child (type);
            child.setProperty (modeProperty, LumoMode::getName (part), nullptr);
            if (fill)
                fill (child, part);
            // Appended last, so the node enters the tree complete and its start values are not
            // reported one by one as changes below the root.
            node.appendChild (child, nullptr);
        }
    };

    appendForEachPart ([] (juce::ValueTree& c, LumoMode::ModeId)
                       { c.setProperty (TuningPropertyId, "1,2,3,4,5,6,7,8", nullptr); },
                       ModeTuningId, ModePropertyId);
    appendForEachPart (
        [] (juce::ValueTree& c, LumoMode::ModeId part)
        {
            const auto defaults = audioDefaults (part);
            c.setProperty (QuantizePropertyId, (int) LumoQuantize::kQuantizeAsRecorded, nullptr);
            // Drums have no delay, and the property is left out instead of being set to 0. Code
            // that reads it for Drums gets a void value.
            if (defaults.hasDelay)
                c.setProperty (DelayPropertyId, defaults.delay, nullptr);
            c.setProperty (ReverbPropertyId, defaults.reverb, nullptr);
            c.setProperty (VolumePropertyId, defaults.volume, nullptr);
        },
        ModeSettingsId, ModePropertyId);
    // These lists start empty but must exist: writeListRecords returns without writing or
    // signalling when a part has no list node.
    appendForEachPart ({}, ModifiersId, ModifierModePropertyId);
    appendForEachPart ({}, SeekersId, SeekerModePropertyId);
    appendForEachPart (
        [] (juce::ValueTree& c, LumoMode::ModeId)
        { c.setProperty (BezierCurvesDataPropertyId, BezierCurvesEntry::getDefaultBeziderCurvesString(), nullptr); },
        BezierCurvesId, BezierCurvesModePropertyId);
    appendForEachPart ([] (juce::ValueTree& c, LumoMode::ModeId)
                       { c.setProperty (GestureCurveAssignmentsDataPropertyId, juce::String(), nullptr); },
                       GestureCurveAssignmentsId, GestureCurveAssignmentsModePropertyId);
    appendForEachPart ([] (juce::ValueTree& c, LumoMode::ModeId)
                       { c.setProperty (EventCurveAssignmentsDataPropertyId, juce::String(), nullptr); },
                       EventCurveAssignmentsId, EventCurveAssignmentsModePropertyId);
    // As with the other lists, an empty node makes sendPatterns report no patterns, where a
    // missing node would make it stay silent.
    appendForEachPart ({}, PatternsId, PatternModePropertyId);

    userParams.wrapOrCreate (node);

    // Paired by index with playingParts, so entry 0 is Drums and entry 3 is Lead. As with the
    // synths, the nodes share one type and get their mode before they are appended.
    LumoLoopData* loops[] = { &drumsLoopData, &bassLoopData, &chordsLoopData, &leadLoopData };
    for (int i = 0; i < 4; ++i)
    {
        loops[i]->wrapOrCreate (juce::ValueTree());
        loops[i]->valueTree.setProperty (ModePropertyId, LumoMode::getName (playingParts[i]), nullptr);
        node.appendChild (loops[i]->valueTree, nullptr);
    }

    appendForEachPart ([] (juce::ValueTree& c, LumoMode::ModeId)
                       { c.setProperty (NamePropertyId, juce::String(), nullptr); },
                       ModePresetNameId, ModePropertyId);

    loadedSongs.wrapOrCreate (node);
    loadedPresets.wrapOrCreate (node);
}

// Connects the wrappers to the nodes of a tree that already has content. Most of the steps first
// look for the node and skip the wrapper when it is missing, so an incomplete tree leaves that
// wrapper with what it held before.
void LumoDeviceProperties::processValueTree()
{
    const auto& node = valueTree;
    if (auto kit = node.getChildWithName (KitPatchId); kit.isValid())
        kitPatch.wrap (kit);

    const std::pair<LumoSynthPatch*, LumoMode::ModeId> synths[] = { { &bassSynthPatch, LumoMode::Bass },
                                                                    { &chordsSynthPatch, LumoMode::Chords },
                                                                    { &leadSynthPatch, LumoMode::Lead } };
    // Synth nodes are told apart by the mode that LumoSynthPatch reads from them. The break makes
    // the first node of a part win if the tree holds two.
    for (const auto& [record, part] : synths)
    {
        const juce::String name = LumoMode::getName (part);
        for (const auto& child : node)
        {
            if (child.getType() == SynthPatchId && LumoSynthPatch::getMode (child) == name)
            {
                record->wrap (child);
                break;
            }
        }
    }

    if (auto mixer = node.getChildWithName (MixerPatchId); mixer.isValid())
        mixerPatch.wrap (mixer);
    if (auto params = node.getChildWithName (LumoUserParamsId); params.isValid())
        userParams.wrap (params);

    const std::pair<LumoLoopData*, LumoMode::ModeId> loops[] = { { &leadLoopData, LumoMode::Lead },
                                                                 { &bassLoopData, LumoMode::Bass },
                                                                 { &drumsLoopData, LumoMode::Drums },
                                                                 { &chordsLoopData, LumoMode::Chords } };
    // The order of the entries has no effect here, because each node is searched by its part name
    // and not by its position.
    for (const auto& [record, part] : loops)
        if (auto loop = findPartChild (node, LoopDataId, ModePropertyId, part); loop.isValid())
            record->wrap (loop);

    loadedSongs.wrap (node);
    loadedPresets.wrap (node);
}

//==============================================================================
void LumoDeviceProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Compares identity and not content: two ValueTree objects are equal when they refer to the
    // same node. Changes in child nodes are reported here as well, and the property name alone
    // would not do, since names such as "mode" or "volume" can sit on different nodes.
    if (tree == valueTree)
        dispatchRoot (property);
    else
        dispatchPartChild (tree, property);
}

// Handles changes on the per-part nodes, where the node type picks the group and the mode property
// names the part. Record lists and nodes of other types match no branch and cause no call; the
// lists are announced by their changed properties on the root.
void LumoDeviceProperties::dispatchPartChild (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType();
    const auto value = tree.getProperty (property);

    if (type == ModeTuningId)
    {
        // The property is checked as well as the type, because a write to the mode property of the
        // same node also arrives here and must not be taken for a new tuning.
        if (property == TuningPropertyId)
            call (onTuning, partOf (tree, ModePropertyId), value.toString());
    }
    else if (type == ModePresetNameId)
    {
        if (property == NamePropertyId)
            call (onPresetName, partOf (tree, ModePropertyId), value.toString());
    }
    else if (type == ModeSettingsId)
    {
        // Read once for the four settings below. Quantize is cast to its enum without a range
        // check, while the other three are cut to a byte.
        const auto part = partOf (tree, ModePropertyId);
        if (property == QuantizePropertyId)
            call (onQuantize, part, (LumoQuantize::ml_quantizer_mode) (int) value);
        else if (property == DelayPropertyId)
            call (onDelay, part, low8 (value));
        else if (property == ReverbPropertyId)
            call (onReverb, part, low8 (value));
        else if (property == VolumePropertyId)
            call (onVolume, part, low8 (value));
    }
    else if (type == BezierCurvesId)
    {
        if (property == BezierCurvesDataPropertyId)
            call (onBezierCurves, partOf (tree, BezierCurvesModePropertyId), value.toString());
    }
    else if (type == GestureCurveAssignmentsId)
    {
        if (property == GestureCurveAssignmentsDataPropertyId)
            call (onGestureCurveAssignments, partOf (tree, GestureCurveAssignmentsModePropertyId), value.toString());
    }
    else if (type == EventCurveAssignmentsId)
    {
        if (property == EventCurveAssignmentsDataPropertyId)
            call (onEventCurveAssignments, partOf (tree, EventCurveAssignmentsModePropertyId), value.toString());
    }
}

void LumoDeviceProperties::dispatchRoot (const juce::Identifier& property)
{
    // Looks through the rows one after the other and stops at the first match. A write of 300 to
    // ampVolume, for instance, finds its row and ends as onAmpVolume with 44. A property without a
    // row falls through with no call.
    for (const auto& row : rootRows())
    {
        if (row.id == property)
        {
            // The value is fetched here, so the handler sees what the tree holds at the time of
            // the call.
            row.handle (*this, property, valueTree.getProperty (property));
            return;
        }
    }
}

//==============================================================================
void LumoDeviceProperties::setPresetCrcs (const CrcList& crcs)
{
    // Entries beyond numPresetCrcs are dropped and a shorter list is stored as it is, without
    // padding. The numbers are written unsigned, so 7 and 4294967295 become "7,4294967295".
    juce::StringArray texts;
    for (size_t i = 0; i < crcs.size() && i < (size_t) numPresetCrcs; ++i)
        texts.add (juce::String (crcs[i]));
    setValue (texts.joinIntoString (","), PresetCrcsPropertyId, false);
}

// Takes the stored text apart again with the same limit. It can return fewer than numPresetCrcs
// entries, and none for an empty text, so callers have to look at the size before they index.
LumoDeviceProperties::CrcList LumoDeviceProperties::getPresetCrcs() const
{
    CrcList crcs;
    const auto fieldsOfText =
        juce::StringArray::fromTokens (valueTree.getProperty (PresetCrcsPropertyId).toString(), ",", "");
    // parseDecimal is used because a CRC can fill all 32 bits; a value above 2147483647 does not
    // fit a signed int.
    for (int i = 0; i < fieldsOfText.size() && i < numPresetCrcs; ++i)
        crcs.push_back (parseDecimal (fieldsOfText[i]));
    return crcs;
}

// For values that act as commands, where writing the same one twice means doing it twice. A value
// tree reports no change when the new value equals the old one, so a plain write would lose the
// repeat.
void LumoDeviceProperties::writeAnnouncingUnchanged (int value, const juce::Identifier& id)
{
    // Must stay a named local: it lives until the end of the method and so covers the write below.
    // An unnamed temporary would be gone before setValue runs.
    ScopedAnnounceUnchanged announce (*this);
    setValue (value, id, false);
}

// The text version of the method above, used for paths and messages.
void LumoDeviceProperties::writeAnnouncingUnchanged (const String& value, const juce::Identifier& id)
{
    ScopedAnnounceUnchanged announce (*this);
    setValue (value, id, false);
}

void LumoDeviceProperties::setProgressMessage (const String& message)
{
    // A message equal to the last one is announced too, so the same step reported twice in a row
    // is heard twice.
    writeAnnouncingUnchanged (message, ProgressMessagePropertyId);
}

//==============================================================================
void LumoDeviceProperties::setQuantize (ModeId part, LumoQuantize::ml_quantizer_mode quantize)
{
    // Writes straight to the child, so the change comes back through valueTreePropertyChanged and
    // ends in onQuantize. The same value again is no change and causes no call.
    if (auto child = findPartChild (valueTree, ModeSettingsId, ModePropertyId, part); child.isValid())
        child.setProperty (QuantizePropertyId, (int) quantize, nullptr);
}

// Creates the delay property if the node has none, so calling this for Drums would give them one;
// updatePresetMetadata leaves Drums out for that reason.
void LumoDeviceProperties::setDelay (ModeId part, juce::uint8 delay)
{
    if (auto child = getModeChild (part); child.isValid())
        child.setProperty (DelayPropertyId, (int) delay, nullptr);
}

// Like the delay and the volume, this is stored as an int, the form that low8 converts back to the
// same byte on the way to the callback.
void LumoDeviceProperties::setReverb (ModeId part, juce::uint8 reverb)
{
    if (auto child = getModeChild (part); child.isValid())
        child.setProperty (ReverbPropertyId, (int) reverb, nullptr);
}

void LumoDeviceProperties::setVolume (ModeId part, juce::uint8 volume)
{
    if (auto child = getModeChild (part); child.isValid())
        child.setProperty (VolumePropertyId, (int) volume, nullptr);
}

void LumoDeviceProperties::setTuning (ModeId part, const String& tuning, bool notifySelf)
{
    // An unknown part has no node and the call ends without an effect.
    auto child = findPartChild (valueTree, ModeTuningId, ModePropertyId, part);
    if (! child.isValid())
        return;
    // With notifySelf the plain write reaches this object's own listener and so onTuning. Without
    // it the write goes through the base class, for a tuning that this object should not answer
    // itself.
    if (notifySelf)
        child.setProperty (TuningPropertyId, tuning, nullptr);
    else
        setValueInOtherVt (tuning, child, TuningPropertyId, false);
}

// Takes the quiet way of setTuning, as the curve and assignment setters below do, so that storing
// the name does not come back as a callback of this object.
void LumoDeviceProperties::setPresetName (ModeId part, const String& name)
{
    if (auto child = findPartChild (valueTree, ModePresetNameId, ModePropertyId, part); child.isValid())
        setValueInOtherVt (name, child, NamePropertyId, false);
}

// The curves are kept as one text per part and are stored as given; nothing is parsed or checked
// on the way in.
void LumoDeviceProperties::setBezierCurves (ModeId part, const String& curves)
{
    if (auto child = findPartChild (valueTree, BezierCurvesId, BezierCurvesModePropertyId, part); child.isValid())
        setValueInOtherVt (curves, child, BezierCurvesDataPropertyId, false);
}

void LumoDeviceProperties::setEventCurveAssignments (ModeId part, const String& assignments)
{
    if (auto child = findPartChild (valueTree, EventCurveAssignmentsId, EventCurveAssignmentsModePropertyId, part);
        child.isValid())
        setValueInOtherVt (assignments, child, EventCurveAssignmentsDataPropertyId, false);
}

void LumoDeviceProperties::setGestureCurveAssignments (ModeId part, const String& assignments)
{
    if (auto child = findPartChild (valueTree, GestureCurveAssignmentsId, GestureCurveAssignmentsModePropertyId, part);
        child.isValid())
        setValueInOtherVt (assignments, child, GestureCurveAssignmentsDataPropertyId, false);
}

// The settings node holds quantize, delay, reverb and volume of one part. The result refers to the
// node in the tree and is no copy, so writing to it changes the tree although this method is
// const.
juce::ValueTree LumoDeviceProperties::getModeChild (ModeId part) const
{
    return findPartChild (valueTree, ModeSettingsId, ModePropertyId, part);
}

// Gives the mode with the value 0 when the part has no settings node or the property is missing.
LumoQuantize::ml_quantizer_mode LumoDeviceProperties::getQuantize (ModeId part) const
{
    return (LumoQuantize::ml_quantizer_mode) (int) getModeChild (part).getProperty (QuantizePropertyId, 0);
}

// A missing node or property gives an empty text, so the caller cannot tell it from a tuning
// stored as empty.
juce::String LumoDeviceProperties::getTuning (ModeId part) const
{
    return findPartChild (valueTree, ModeTuningId, ModePropertyId, part).getProperty (TuningPropertyId).toString();
}

juce::String LumoDeviceProperties::getPresetName (ModeId part) const
{
    return findPartChild (valueTree, ModePresetNameId, ModePropertyId, part).getProperty (NamePropertyId).toString();
}

//==============================================================================
void LumoDeviceProperties::setSongName (const String& name)
{
    // Not announced when unchanged, unlike a command: the name is state, and setting it to the
    // same text again has nothing to tell.
    setValue (name, SongNamePropertyId, false);
}

namespace
{
// Stops a file command before it reaches the tree. The operation is there for the log alone, where
// it shows which call was refused; the caller gets no other sign, as the doFile methods return
// nothing.
bool acceptName (const juce::String& operation, const juce::String& name)
{
    if (FileCommsHelpers::isValidName (name))
        return true;
    DebugLog (logTag, "ERROR - " + operation + " refused the name \"" + name + "\"; nothing sent");
    return false;
}
} // namespace

void LumoDeviceProperties::doFileCreateDirectory (const String& path)
{
    // The write of the property is the command: the row in rootRows picks it up, checks the path
    // for ".." and calls onFileCreateDirectory.
    if (acceptName ("doFileCreateDirectory", path))
        writeAnnouncingUnchanged (path, FileCreateDirectoryPropertyId);
}

void LumoDeviceProperties::doFileListDirectory (const String& path)
{
    // Asking for the same folder twice has to list it twice, so the write is announced even when
    // the path has not changed.
    if (acceptName ("doFileListDirectory", path))
        writeAnnouncingUnchanged (path, FileListDirectoryPropertyId);
}

void LumoDeviceProperties::doFileDeleteFile (const String& path, const String& name)
{
    // Both texts must pass, and a refused path ends the check before the name is looked at. They
    // are joined as "path|name" since the row for this property splits the value at "|" into two
    // fields, so the order here must match the order of the callback's arguments.
    if (acceptName ("doFileDeleteFile", path) && acceptName ("doFileDeleteFile", name))
        writeAnnouncingUnchanged (path + "|" + name, FileDeleteFilePropertyId);
}

// The property's row ignores the value, so flipping it is the request and two requests in a row
// are both changes. The answer does not come back from this call but arrives through the counter
// property, or through its unanswered property.
void LumoDeviceProperties::requestPresetDirWriteCounter()
{
    DebugLog (logTag, "Requesting preset dir write counter");
    toggleValue (RequestPresetDirWriteCounterPropertyId, false);
}

void LumoDeviceProperties::requestSongDirWriteCounter()
{
    DebugLog (logTag, "Requesting song dir write counter");
    toggleValue (RequestSongDirWriteCounterPropertyId, false);
}

void LumoDeviceProperties::requestSamplePoolDirWriteCounter()
{
    DebugLog (logTag, "Requesting samplepool dir write counter");
    toggleValue (RequestSamplePoolDirWriteCounterPropertyId, false);
}

//==============================================================================
void LumoDeviceProperties::writeListRecords (ModeId part, const juce::Identifier& listType,
                                             const juce::Identifier& modeProperty, const juce::Identifier& itemType,
                                             const juce::Identifier& dataProperty, const StringArray& records,
                                             const juce::Identifier* const triggers[4])
{
    // Replaces the whole list of one part and then signals the change. If the part has no list
    // node, nothing is written and nothing is signalled.
    auto list = findPartChild (valueTree, listType, modeProperty, part);
    if (! list.isValid())
        return;

    // Removes from the end so that the indices still to come do not shift. The list node itself
    // stays, because sendTexts and readListRecords search for it. An empty array of records
    // therefore clears the part and still signals, which sends an empty list.
    for (int i = list.getNumChildren(); --i >= 0;)
        list.removeChild (i, nullptr);

    for (const auto& text : records)
    {
        // The record is complete before it joins the list, and the order of the texts becomes the
        // order of the children, which readListRecords gives back unchanged.
        juce::ValueTree item (itemType);
        item.setProperty (dataProperty, text, nullptr);
        list.appendChild (item, nullptr);
    }

    // The flip has to come last, because its handler reads the list from the tree. The part is
    // used as an index into triggers, which needs Drums, Bass, Chords and Lead to be 0 to 3 in
    // that order; other parts are kept out by the check.
    if (part >= LumoMode::Drums && part <= LumoMode::Lead)
        toggleValue (*triggers[part], false);
}

juce::StringArray LumoDeviceProperties::readListRecords (ModeId part, const juce::Identifier& listType,
                                                         const juce::Identifier& modeProperty,
                                                         const juce::Identifier& dataProperty) const
{
    // A part without a list gives an empty array, the same as a part whose list has no records.
    return dataTexts (findPartChild (valueTree, listType, modeProperty, part), dataProperty);
}

void LumoDeviceProperties::setModifiers (ModeId part, const StringArray& modifiers)
{
    // Indexed by part in writeListRecords, so the order must be Drums, Bass, Chords, Lead. A
    // swapped pair would store the records under one part and send those of another.
    static const juce::Identifier* const triggers[4] = { &DrumsModifiersChangedPropertyId,
                                                         &BassModifiersChangedPropertyId,
                                                         &ChordsModifiersChangedPropertyId,
                                                         &LeadModifiersChangedPropertyId };
    writeListRecords (part, ModifiersId, ModifierModePropertyId, ModifierId, ModifierDataPropertyId, modifiers,
                      triggers);
}

void LumoDeviceProperties::setSeekers (ModeId part, const StringArray& seekers)
{
    // The same order by part as in setModifiers.
    static const juce::Identifier* const triggers[4] = { &DrumsSeekersChangedPropertyId, &BassSeekersChangedPropertyId,
                                                         &ChordsSeekersChangedPropertyId,
                                                         &LeadSeekersChangedPropertyId };
    writeListRecords (part, SeekersId, SeekerModePropertyId, SeekerId, SeekerDataPropertyId, seekers, triggers);
}

juce::StringArray LumoDeviceProperties::getRawModifierList (ModeId part) const
{
    // Gives the stored texts as they are, in the form setModifiers took them.
    return readListRecords (part, ModifiersId, ModifierModePropertyId, ModifierDataPropertyId);
}

juce::StringArray LumoDeviceProperties::getRawSeekerList (ModeId part) const
{
    return readListRecords (part, SeekersId, SeekerModePropertyId, SeekerDataPropertyId);
}

//==============================================================================
void LumoDeviceProperties::activatePreset (ModeId part, const PresetEntry& preset, const String& fileName)
{
    // Drums are the start values and have no case of their own, so a part outside the four would
    // be written to the Drums properties too.
    const juce::Identifier* assign = &AssignDrumPresetToSlotPropertyId;
    const juce::Identifier* select = &SelectDrumPresetSlotPropertyId;
    switch (part)
    {
        case LumoMode::Bass:
            assign = &AssignBassPresetToSlotPropertyId;
            select = &SelectBassPresetSlotPropertyId;
            break;
        case LumoMode::Chords:
            assign = &AssignChordPresetToSlotPropertyId;
            select = &SelectChordPresetSlotPropertyId;
            break;
        case LumoMode::Lead:
            assign = &AssignLeadPresetToSlotPropertyId;
            select = &SelectLeadPresetSlotPropertyId;
            break;
        default:
            break;
    }

    // Slots count from 0, so this is the second child of the list. The file name is stored only
    // when the list has at least two children.
    constexpr int activationSlot = 1;
    auto list = loadedPresets.valueTree.getChildWithName (PavonaLoadedPresets::getListId (part));
    // Has to happen before the assign property is written: its handler, assignPreset, reads the
    // file name from this very child and would otherwise pass on the name of the preset that was
    // there before.
    if (list.getNumChildren() > activationSlot)
        list.getChild (activationSlot).setProperty (PavonaLoadedPresets::PresetFilenamePropertyId, fileName, nullptr);

    // The slot number is the same on each activation, so a plain write would be heard the first
    // time only. Assign goes before select, so the slot is given its file before it is chosen.
    writeAnnouncingUnchanged (activationSlot, *assign);
    writeAnnouncingUnchanged (activationSlot, *select);
    // The name shown for the part comes from the preset entry, not from the file name, so the two
    // can differ.
    updatePresetMetadata (preset.valueTree.getProperty (MediaEntry::nameId).toString(), part);
}

// Sets the part back to its default sound settings along with the new name. For Lead this gives
// delay 100, reverb 129 and volume 200. A value that differs from the stored one is reported
// through onDelay, onReverb or onVolume; the name is stored quietly.
void LumoDeviceProperties::updatePresetMetadata (const String& presetName, ModeId part)
{
    setPresetName (part, presetName);
    const auto defaults = audioDefaults (part);
    // Matches hasDelay in audioDefaults, which is false for Drums alone among the four parts.
    // Writing here for Drums would add a delay property that initValueTree leaves out.
    if (part != LumoMode::Drums)
        setDelay (part, (juce::uint8) defaults.delay);
    setReverb (part, (juce::uint8) defaults.reverb);
    // The same 200 that audioDefaults gives as volume for each part, so a change of the default
    // there has to be repeated here.
    if (auto child = getModeChild (part); child.isValid())
        child.setProperty (VolumePropertyId, 200, nullptr);
}
