/*
 * Checks the device state node through its tree, its callbacks and its log lines: the defaults a
 * new node gets, how text and numbers are converted, who hears a write, and what is refused. A
 * StateFixture makes the node under a bare device tree, and Recorder instances wrap that same node
 * and turn their callbacks into text. A test then writes straight onto the node or calls an
 * operation on an instance, takes the recorded text and compares it with a literal string. Since
 * the instances share one node, a write through one can be heard by the others. The logs add up
 * until taken or cleared, so setup steps that may log come before a clear.
 */
#include "device/state/LumoDeviceProperties.h"
#include "content/library/PresetEntry.h"
#include "content/records/BezierCurvesEntry.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A preset tree holding only a name, as activatePreset reads it. */
juce::ValueTree namedPreset (const juce::String& name)
{
    // setProperty returns the tree it was called on, so the temporary can be filled and returned
    // in one expression; the returned handle keeps the node alive.
    return juce::ValueTree (PresetEntry::PresetEntryId).setProperty (MediaEntry::nameId, name, nullptr);
}

using P = LumoDeviceProperties;

// The show overloads turn callback arguments into log text. Strings are quoted so that an empty
// argument stays visible: onFileOpenForWrite('/Songs','') differs from a call with one argument.
juce::String show (const juce::String& s)
{
    return "'" + s + "'";
}
// Must stay a plain function next to the integral template below: bool is an integral type too,
// and overload resolution prefers the non-template on an equal match. Without it true would be
// logged as 1.
juce::String show (bool b)
{
    return b ? "true" : "false";
}
// Floats are not integral, so the template below does not take them; a tempo of 98.5 is logged as
// "98.5".
juce::String show (float f)
{
    return juce::String (f);
}
// Items are joined without quotes, so an empty last item shows as a trailing comma, as in
// [m1,m2,], and an empty list shows as [].
juce::String show (const juce::StringArray& a)
{
    return "[" + a.joinIntoString (",") + "]";
}
// Bytes are written as decimal numbers, so the decoded bytes 0, 1, 255, 128 read [0,1,255,128].
juce::String show (const P::ByteList& bytes)
{
    juce::StringArray s;
    for (auto b : bytes)
        s.add (juce::String (b));
    return "[" + s.joinIntoString (",") + "]";
}
// Values print unsigned: a CRC with all 32 bits set reads 4294967295 and not -1.
juce::String show (const P::CrcList& crcs)
{
    juce::StringArray s;
    for (auto c : crcs)
        s.add (juce::String (c));
    return "[" + s.joinIntoString (",") + "]";
}
// A pattern reads data:duration with the duration unsigned, so data "pd" stored with duration -1
// is logged as pd:4294967295.
juce::String show (const P::PatternList& patterns)
{
    juce::StringArray s;
    for (const auto& [data, duration] : patterns)
        s.add (data + ":" + juce::String (duration));
    return "[" + s.joinIntoString (",") + "]";
}
// Takes integers of any width and enums. The cast to a 64-bit integer makes a one-byte value print
// as a number instead of a character, and a part or quantize enum print as its number, for example
// 1 for LumoMode::Bass.
template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
juce::String show (T value)
{
    return juce::String ((juce::int64) value);
}

/** A registered instance on the shared node whose every callback appends
    "name(args)" to its log. */
struct Recorder
{
    // The instance under observation. It shares its node with the fixture's creator and with other
    // recorders, but has its own callbacks and its own listener registration.
    P props { P::LumoDevicePropertiesId };
    juce::StringArray log;

    // With create false the node must already be there under deviceTree, which StateFixture sees
    // to; with create true a missing node is made first.
    explicit Recorder (const juce::ValueTree& deviceTree, bool create = false)
    {
        if (create)
            props.wrapOrCreate (deviceTree);
        else
            props.wrap (deviceTree);
        // The callbacks are set before the listener is added, so no change can arrive while some
        // of them are still unset.
        hookAll();
        // Wrapping is not enough to hear changes; the instance has to listen to its own tree
        // handle. JUCE keeps listeners per ValueTree object, which is what lets an operation leave
        // out the instance that made the write.
        props.valueTree.addListener (&props);
    }

    // Builds one callback that fits any signature, because the returned lambda takes a parameter
    // pack. The name is kept as a bare pointer, so it must outlive the callback; HOOK passes
    // string literals, which do.
    auto rec (const char* name)
    {
        // The lambda holds this, so a Recorder must stay where it was built: a copied or moved one
        // would carry callbacks that write to the first one's log.
        return [this, name] (auto... args)
        {
            // The fold over the comma operator runs left to right, so arguments are logged in call
            // order. An empty pack adds nothing and gives "name()", the form trigger callbacks
            // have in the expected texts.
            juce::StringArray shown;
            (shown.add (show (args)), ...);
            log.add (juce::String (name) + "(" + shown.joinIntoString (",") + ")");
        };
    }

    // Returns the calls since the last take, oldest first and separated by a blank, then empties
    // the log so that the next check starts fresh. An empty result means that no hooked callback
    // ran.
    juce::String take()
    {
        auto text = log.joinIntoString (" ");
        log.clear();
        return text;
    }

    // A new callback on LumoDeviceProperties needs a line here. Without one its calls go
    // unrecorded, and a test that expects an empty log would pass even though the callback fired.
    void hookAll()
    {
        auto& p = props;
// Stringizing the member name keeps log text and member in step: renaming a callback changes the
// logged name too, and the expected strings must follow.
#define HOOK(cb) p.cb = rec (#cb)
        HOOK (onActiveMode);
        HOOK (onAmpVolume);
        HOOK (onAnyEventsInLooper);
        HOOK (onAutoPowerDown);
        HOOK (onBatteryChargePercent);
        HOOK (onBezierCurves);
        HOOK (onDelay);
        HOOK (onDeviceUiLock);
        HOOK (onTriggerDfuMode);
        HOOK (onTriggerEraseActiveLoop);
        HOOK (onTriggerEraseSong);
        HOOK (onEventCurveAssignments);
        HOOK (onFileCopyFile);
        HOOK (onFileClose);
        HOOK (onFileCreateDirectory);
        HOOK (onFileDeleteDirectory);
        HOOK (onFileDeleteFile);
        HOOK (onFileGetFileCrc);
        HOOK (onFileListDirectory);
        HOOK (onFileListDirectoryPath);
        HOOK (onFileListDirectoryData);
        HOOK (onFileListDirectoryUnanswered);
        HOOK (onFileOpenForRead);
        HOOK (onFileOpenForWrite);
        HOOK (onFileRead);
        HOOK (onFileReadSetLocalFile);
        HOOK (onFileWrite);
        HOOK (onFileRenameDirectory);
        HOOK (onFileRenameFile);
        HOOK (onRequestPresetDirWriteCounter);
        HOOK (onRequestSongDirWriteCounter);
        HOOK (onRequestSamplePoolDirWriteCounter);
        HOOK (onPresetDirWriteCounter);
        HOOK (onSongDirWriteCounter);
        HOOK (onSamplePoolDirWriteCounter);
        HOOK (onAssignSongToSlot);
        HOOK (onAssignPresetToSlot);
        HOOK (onSetSelectedSongSlot);
        HOOK (onSelectPresetSlot);
        HOOK (onGestureCurveAssignments);
        HOOK (onTriggerIncModifierVersion);
        HOOK (onTriggerIncSeekerVersion);
        HOOK (onTriggerLoadPresetComplete);
        HOOK (onTriggerLoadSongComplete);
        HOOK (onMetronomeMode);
        HOOK (onMidiMode);
        HOOK (onMobileMidiMode);
        HOOK (onVibration);
        HOOK (onPitchBendRange);
        HOOK (onPresetCrcs);
        HOOK (onPresetName);
        HOOK (onTriggerPresetPullComplete);
        HOOK (onQueueProgressMessage);
        HOOK (onProgressMessage);
        HOOK (onQuantize);
        HOOK (onQueueLoadSongComplete);
        HOOK (onQueueLoadPresetComplete);
        HOOK (onQueuePullPresetComplete);
        HOOK (onQueuePullSongComplete);
        HOOK (onTriggerReloadSynthPart);
        HOOK (onRequestAmpVolume);
        HOOK (onRequestAnyEventsInLooper);
        HOOK (onRequestBatteryChargePercent);
        HOOK (onRequestLooperCrcs);
        HOOK (onRequestPresetCrcs);
        HOOK (onRequestBassPresetData);
        HOOK (onRequestChordsPresetData);
        HOOK (onRequestDrumsPresetData);
        HOOK (onRequestLeadPresetData);
        HOOK (onRequestSongData);
        HOOK (onRequestTransportState);
        HOOK (onTriggerRestart);
        HOOK (onReverb);
        HOOK (onRootNote);
        HOOK (onTriggerSaveComplete);
        HOOK (onScale);
        HOOK (onSendUserConfig);
        HOOK (onSongName);
        HOOK (onSongModified);
        HOOK (onTriggerSongPullComplete);
        HOOK (onSpeakerEnable);
        HOOK (onTempo);
        HOOK (onTransportCommand);
        HOOK (onTransportState);
        HOOK (onTriggerSendBassLoops);
        HOOK (onTriggerSendChordsLoops);
        HOOK (onTriggerSendDrumsLoops);
        HOOK (onTriggerSendLeadLoops);
        HOOK (onTriggerSendBassModifiers);
        HOOK (onTriggerSendChordsModifiers);
        HOOK (onTriggerSendDrumsModifiers);
        HOOK (onTriggerSendLeadModifiers);
        HOOK (onTriggerSendBassSeekers);
        HOOK (onTriggerSendChordsSeekers);
        HOOK (onTriggerSendDrumsSeekers);
        HOOK (onTriggerSendLeadSeekers);
        HOOK (onTriggerSendBassPatterns);
        HOOK (onTriggerSendChordsPatterns);
        HOOK (onTriggerSendDrumsPatterns);
        HOOK (onTriggerSendLeadPatterns);
        HOOK (onTuning);
        HOOK (onUpdateCommand);
        HOOK (onTriggerStartDeviceDetection);
        HOOK (onVolume);
#undef HOOK
    }
};

/** The runtime device tree with a new "Lumo" node made by a first instance. */
struct StateFixture
{
    // Starts without children, so wrapping it in the constructor has to create the "Lumo" node
    // instead of finding one.
    juce::ValueTree deviceTree { "LumoType" };
    // Sets no callbacks of its own; the tests use it to write to the node and to reach the member
    // records bound to the node's children.
    P creator { P::LumoDevicePropertiesId };
    // A second handle on creator's node, not a copy of its content: a ValueTree copy refers to the
    // same shared node, so writes through either are seen by both.
    juce::ValueTree lumo;

    StateFixture()
    {
        creator.wrapOrCreate (deviceTree);
        // Has to follow wrapOrCreate, since before that call the creator holds no node and lumo
        // would be an invalid tree.
        lumo = creator.valueTree;
    }

    // Finds the child of one type that belongs to a part. The caller passes the mode property as
    // well, because child types keep their part name under different ids, for example
    // ModifierModePropertyId for "Modifiers" but ModePropertyId for "ModeSettings". Parts are
    // numbered Drums 0, Bass 1, Chords 2, Lead 3.
    juce::ValueTree partChild (const juce::Identifier& type, const juce::Identifier& modeProperty, int part)
    {
        return P::findPartChild (lumo, type, modeProperty, part);
    }
};
} // namespace

//==============================================================================
TEST (LumoDeviceProperties, NewNodeHoldsTheDefaultsAndChildrenInOrder)
{
    StateFixture f;
    ASSERT_TRUE (f.lumo.isValid());
    EXPECT_EQ (f.lumo.getParent(), f.deviceTree);
    const auto xml = f.lumo.createXml();
    // Stops the test here if no XML came back, since the lines below dereference the pointer.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Lumo");

    // Joins the attributes in stored order, so one comparison catches a missing, an added, a
    // renamed and a moved property alike. A new default must be put into the expected text at its
    // exact place.
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    EXPECT_EQ (attributes.joinIntoString (" "),
               "ampVolume=0 anyEventsInLooper=0 autoPowerDown=0 batteryChargePercent=0 deviceUiLock=0 "
               "metronomeMode=1 midiMode=2 mobileMidiMode=1 pitchBendRange=12 rootNote=0 scale=0 tempo=120.0 "
               "songName= modified=0 speakerEnable=1 transportState=0 transportCommand=-1 updateCommand=0 "
               "presetCrcs=0,0,0,0 progressMessage= "
               "requestAmpVolume=0 requestLooperCrcs=0 requestPresetCrcs=0 requestSongData=0 "
               "requestTransportState=0 eraseActiveLoop=0 eraseSong=0 triggerIncModifierVersion=0 "
               "triggerIncSeekerVersion=0 drumsModifiersChanged=0 bassModifiersChanged=0 chordsModifiersChanged=0 "
               "leadModifiersChanged=0 drumsSeekersChanged=0 bassSeekersChanged=0 chordsSeekersChanged=0 "
               "leadSeekersChanged=0 drumsPatternsChanged=0 bassPatternsChanged=0 chordsPatternsChanged=0 "
               "leadPatternsChanged=0 queueLoadSongComplete=0 queueLoadPresetComplete=0 queueSongPullComplete=0 "
               "triggerLoadSongComplete=0 triggerLoadPresetComplete=0 presetPullComplete=0 songPullComplete=0 "
               "fileOpenForRead= fileOpenForWrite= fileRead=0 fileWrite= fileClose=0 fileCopyFile= "
               "fileRenameFile= fileRenameDirectory= fileDeleteFile= fileGetFileCrc=0 fileListDirectory= "
               "fileCreateDirectory= fileDeleteDirectory= fileListDirectoryPath= fileListDirectoryData=");
    // The XML text hides the stored type, as true and 1 both read "1", so the types are checked on
    // the tree itself.
    EXPECT_TRUE (f.lumo.getProperty (P::TempoPropertyId).isDouble());
    EXPECT_TRUE (f.lumo.getProperty (P::MobileMidiModePropertyId).isBool());
    // Starts as the integer 0 although the commands written to it later are text such as
    // "/Songs|s.song"; the default's type is part of what is pinned down here.
    EXPECT_TRUE (f.lumo.getProperty (P::FileGetFileCrcPropertyId).isInt());

    juce::StringArray children;
    for (const auto& child : f.lumo)
    {
        // A child stores its part name under one of several ids depending on its type, so the loop
        // tries them in turn. Children without a part, such as "KitPatch", leave the text empty.
        juce::String mode;
        for (const auto* id : { &P::ModePropertyId, &P::ModifierModePropertyId, &P::SeekerModePropertyId,
                                &P::BezierCurvesModePropertyId, &P::GestureCurveAssignmentsModePropertyId,
                                &P::EventCurveAssignmentsModePropertyId, &P::PatternModePropertyId })
            if (child.hasProperty (*id))
                mode = child.getProperty (*id).toString();
        // Gives "Type:Part", for example "SynthPatch:Bass", or the bare type for a child without a
        // part.
        children.add (child.getType().toString() + (mode.isEmpty() ? "" : ":" + mode));
    }
    // The order matters as much as the content, because checks further down pick children by
    // index. The synth patches have no Drums entry; the drum part has "KitPatch" instead.
    juce::StringArray expected { "KitPatch", "SynthPatch:Bass", "SynthPatch:Chords", "SynthPatch:Lead", "MixerPatch" };
    // The outer loop runs over types and the inner one over parts, so the four parts of one type
    // stand together before the next type begins.
    for (const char* type : { "modeTuning", "ModeSettings", "Modifiers", "Seekers", "BezierCurves",
                              "GestureCurveAssignments", "EventCurveAssignments", "Patterns" })
        for (const char* part : { "Drums", "Bass", "Chords", "Lead" })
            expected.add (juce::String (type) + ":" + part);
    expected.add ("LumoUserParams");
    for (const char* part : { "Drums", "Bass", "Chords", "Lead" })
        expected.add (juce::String ("LoopData:") + part);
    for (const char* part : { "Drums", "Bass", "Chords", "Lead" })
        expected.add (juce::String ("modePresetName:") + part);
    expected.add ("PavonaLoadedSongs");
    expected.add ("PavonaLoadedPresets");
    // 5 patches, 8 types times 4 parts, 1 user parameter child, 4 loops, 4 preset names and 2
    // loaded lists: 5 + 32 + 1 + 4 + 4 + 2 = 48. The last two therefore sit at index 46 and 47.
    EXPECT_EQ (children.size(), 48);
    EXPECT_EQ (children.joinIntoString (" "), expected.joinIntoString (" "));

    // Indexed by part number, so the rows must stay in the order Drums, Bass, Chords, Lead. The
    // Drums row has no delay: that child starts without the property.
    const char* settings[] = { "mode=Drums quantize=0 reverb=255 volume=200",
                               "mode=Bass quantize=0 delay=50 reverb=100 volume=200",
                               "mode=Chords quantize=0 delay=50 reverb=100 volume=200",
                               "mode=Lead quantize=0 delay=100 reverb=129 volume=200" };
    for (int part = 0; part < 4; ++part)
    {
        const auto child = f.partChild (P::ModeSettingsId, P::ModePropertyId, part);
        juce::StringArray props;
        for (int i = 0; i < child.getNumProperties(); ++i)
            props.add (child.getPropertyName (i).toString() + "=" +
                       child.getProperty (child.getPropertyName (i)).toString());
        EXPECT_EQ (props.joinIntoString (" "), settings[part]);
        // The four parts start with the same tuning text, and it is compared as stored, without
        // parsing.
        EXPECT_EQ (f.partChild (P::ModeTuningId, P::ModePropertyId, part).getProperty (P::TuningPropertyId).toString(),
                   "1,2,3,4,5,6,7,8");
        // Compared with the string the curves class itself supplies, so a change of the default
        // curves there needs no edit here.
        EXPECT_EQ (f.partChild (P::BezierCurvesId, P::BezierCurvesModePropertyId, part)
                       .getProperty (P::BezierCurvesDataPropertyId)
                       .toString(),
                   BezierCurvesEntry::getDefaultBeziderCurvesString());
        // The list child exists from the start but is empty. That difference counts: an empty list
        // is still sent as [], while a missing child stops the sending.
        EXPECT_EQ (f.partChild (P::ModifiersId, P::ModifierModePropertyId, part).getNumChildren(), 0);
    }

    const auto loop = f.partChild (P::LoopDataId, P::ModePropertyId, LumoMode::Bass);
    // An untouched loop has the text "ffffffff" as its CRC, not an empty text or a zero.
    EXPECT_EQ (loop.getProperty (LumoLoopData::EventDataCrcPropertyId).toString(), "ffffffff");
    // The mode property comes last, after the loop record's own properties.
    EXPECT_EQ (loop.getPropertyName (loop.getNumProperties() - 1), P::ModePropertyId);
    // ValueTree equality compares the node and not the content, so these lines show that the
    // creator's members are bound to the very children in the tree.
    EXPECT_EQ (f.creator.bassLoopData.valueTree, loop);
    EXPECT_EQ (f.creator.leadSynthPatch.valueTree, f.lumo.getChild (3));
    EXPECT_EQ (f.creator.kitPatch.valueTree, f.lumo.getChild (0));
    EXPECT_EQ (f.creator.loadedPresets.valueTree, f.lumo.getChild (47));
    // Child 3 is the last of the four per-part preset lists, and both it and the song list hold 8
    // slots, at index 0 to 7. Slot commands with 8 or 9 in the callback table therefore point past
    // the end.
    EXPECT_EQ (f.lumo.getChild (47).getChild (3).getNumChildren(), 8);
    EXPECT_EQ (f.lumo.getChild (46).getNumChildren(), 8);
}

TEST (LumoDeviceProperties, AbsentPropertiesReadAsEmptyValues)
{
    StateFixture f;
    // These properties get no default, so they are absent until the first write. Their first write
    // is thus a change whatever the value, even 0 or false.
    for (const auto* id : { &P::VibrationPropertyId, &P::ActiveModePropertyId, &P::AssignSongToSlotPropertyId,
                            &P::SelectLeadPresetSlotPropertyId, &P::QueueProgressMessagePropertyId })
        EXPECT_FALSE (f.lumo.hasProperty (*id)) << id->toString();
    // A missing property reads as a void var, which converts to 0 or false. A reader cannot tell
    // an unset active mode from Drums, which is also 0, without asking hasProperty.
    EXPECT_EQ ((int) f.lumo.getProperty (P::ActiveModePropertyId), 0);
    EXPECT_FALSE ((bool) f.lumo.getProperty (P::VibrationPropertyId));
}

TEST (LumoDeviceProperties, PresetCrcsTextRoundTripsAndStaysWithinFourParts)
{
    StateFixture f;
    // A new node gives four zeros, while an empty text, the first row below, gives an empty list
    // and not one zero.
    EXPECT_EQ (f.creator.getPresetCrcs(), (P::CrcList { 0, 0, 0, 0 }));

    struct Case
    {
        const char* text;
        P::CrcList crcs;
    };
    // An entry that is no number, or is empty, becomes 0 but keeps its place, so "12,x7,3" gives
    // 12, 0, 3 and the later parts do not shift. Leading blanks, a plus sign and trailing letters
    // are tolerated. Numbers wrap to 32 bits: -1 becomes 4294967295, and 4294967296, which is 2 to
    // the power 32, becomes 0. Entries after the fourth are dropped.
    const Case reads[] = { { "", {} },
                           { "12,x7,3", { 12, 0, 3 } },
                           { "5,,6", { 5, 0, 6 } },
                           { "-1", { 4294967295u } },
                           { " 42abc,+7", { 42, 7 } },
                           { "4294967296", { 0 } },
                           { "1,2,3,4,5,6", { 1, 2, 3, 4 } } };
    for (const auto& c : reads)
    {
        // The text goes straight onto the node, past setPresetCrcs, because that setter would not
        // produce malformed text like this.
        f.lumo.setProperty (P::PresetCrcsPropertyId, c.text, nullptr);
        EXPECT_EQ (f.creator.getPresetCrcs(), c.crcs) << c.text;
    }

    struct Write
    {
        P::CrcList crcs;
        const char* text;
    };
    // Values are written as unsigned decimals without blanks. A short list stays short instead of
    // being filled with zeros, and a list of six is cut to four, one for each part.
    const Write writes[] = {
        { {}, "" }, { { 4294967295u }, "4294967295" }, { { 1, 2, 3 }, "1,2,3" }, { { 1, 2, 3, 4, 5, 6 }, "1,2,3,4" }
    };
    for (const auto& w : writes)
    {
        f.creator.setPresetCrcs (w.crcs);
        EXPECT_EQ (f.lumo.getProperty (P::PresetCrcsPropertyId).toString(), w.text);
        // What is read back equals what was passed in, apart from the entries after the fourth
        // that the setter cut off.
        auto expectedBack = w.crcs;
        if (expectedBack.size() > 4)
            expectedBack.resize (4);
        EXPECT_EQ (f.creator.getPresetCrcs(), expectedBack);
    }
}

//==============================================================================
// Every property with a callback, written onto the node, reaches its callback
// with the converted value.
TEST (LumoDeviceProperties, EachPropertyFiresItsCallbackWithTheConvertedValue)
{
    StateFixture f;
    Recorder r (f.deviceTree);

    auto& songs = f.creator.loadedSongs.valueTree;
    // Slot commands carry just a number, and the file name reported with them is looked up in the
    // loaded list. Filling slot 1 here is what makes the later command 257, reduced to slot 1,
    // report 'song_1.song'.
    songs.getChild (1).setProperty (PavonaLoadedSongs::SongFilenamePropertyId, "song_1.song", nullptr);
    auto bassList = f.creator.loadedPresets.valueTree.getChildWithName (PavonaLoadedPresets::BassLoadedPresetsId);
    // Only the Bass list gets a name in slot 3, so the same slot number sent for Lead must report
    // an empty name. This shows that each part uses its own list.
    bassList.getChild (3).setProperty (PavonaLoadedPresets::PresetFilenamePropertyId, "bass_3.preset", nullptr);

    // Fills the Lead list with m1, m2 and a child without data, which the Lead trigger must report
    // in this order as [m1,m2,]. The other parts stay empty and must report [].
    auto modifiers = f.partChild (P::ModifiersId, P::ModifierModePropertyId, LumoMode::Lead);
    for (auto text : { "m1", "m2" })
    {
        // A new tree for each text, because a node can sit under one parent only once.
        juce::ValueTree m (P::ModifierId);
        m.setProperty (P::ModifierDataPropertyId, text, nullptr);
        modifiers.appendChild (m, nullptr);
    }
    juce::ValueTree odd ("Other"); // any child type counts; a missing data property gives an empty text
    modifiers.appendChild (odd, nullptr);
    auto seekers = f.partChild (P::SeekersId, P::SeekerModePropertyId, LumoMode::Drums);
    juce::ValueTree s (P::SeekerId);
    s.setProperty (P::SeekerDataPropertyId, "s1", nullptr);
    seekers.appendChild (s, nullptr);
    auto patterns = f.partChild (P::PatternsId, P::PatternModePropertyId, LumoMode::Chords);
    juce::ValueTree pat (P::PatternId);
    pat.setProperty (P::PatternDataPropertyId, "pd", nullptr);
    // A negative duration shows the conversion: the callback gets it as an unsigned 32-bit number,
    // so -1 arrives as 4294967295.
    pat.setProperty (P::PatternDurationPropertyId, -1, nullptr);
    patterns.appendChild (pat, nullptr);
    // The recorder has been listening during the setup above, so its log is cleared to let the
    // first case start empty.
    r.log.clear();

    // One row is one write: the node to write to, the property, the value and the complete log
    // text the write must cause. An empty expected text means that the value must be dropped
    // without a call.
    struct Case
    {
        const juce::Identifier* childType; // nullptr: the "Lumo" node
        const juce::Identifier* modeProperty;
        int part;
        // A reference and not a copy, so the rows must name identifiers that outlive the table, as
        // the static ones of P do.
        const juce::Identifier& property;
        // Held as a var so that a row can write a type other than the one the callback takes, for
        // example 5 for a bool, which must arrive as true.
        juce::var value;
        const char* expected;
    };
    // Typed shorthand for rows that write to the "Lumo" node itself; the mode property and part in
    // such a row are not used.
    const juce::Identifier* none = nullptr;
    // Rows run in order on one node, and a property is reported when it changes, so a value must
    // differ from the default or the earlier row. Byte-sized arguments keep the low 8 bits: 513
    // gives 1, 300 gives 44, and the signed root note turns 200 into -56, while counters such as
    // 70000 pass whole. File commands split at "|" outside double quotes, missing pieces arrive
    // empty and surplus ones are dropped. File data is Base64: "AAH/gA==" gives 0, 1, 255, 128,
    // and malformed text makes no call.
    const Case cases[] = {
        { none, none, 0, P::ActiveModePropertyId, 2, "onActiveMode(2)" },
        { none, none, 0, P::AmpVolumePropertyId, 513, "onAmpVolume(1)" },
        { none, none, 0, P::AnyEventsInLooperPropertyId, true, "onAnyEventsInLooper(true)" },
        { none, none, 0, P::AutoPowerDownPropertyId, 5, "onAutoPowerDown(true)" },
        { none, none, 0, P::BatteryChargePercentPropertyId, 77, "onBatteryChargePercent(77)" },
        { &P::BezierCurvesId, &P::BezierCurvesModePropertyId, LumoMode::Chords, P::BezierCurvesDataPropertyId, "AAAA",
          "onBezierCurves(2,'AAAA')" },
        { &P::ModeSettingsId, &P::ModePropertyId, LumoMode::Drums, P::DelayPropertyId, 10, "onDelay(0,10)" },
        { none, none, 0, P::DeviceUiLockPropertyId, true, "onDeviceUiLock(true)" },
        { none, none, 0, P::DfuModePropertyId, true, "onTriggerDfuMode()" },
        { none, none, 0, P::EraseActiveLoopPropertyId, true, "onTriggerEraseActiveLoop()" },
        { none, none, 0, P::EraseSongPropertyId, true, "onTriggerEraseSong()" },
        { &P::EventCurveAssignmentsId, &P::EventCurveAssignmentsModePropertyId, LumoMode::Lead,
          P::EventCurveAssignmentsDataPropertyId, "ev", "onEventCurveAssignments(3,'ev')" },
        { none, none, 0, P::FileCopyFilePropertyId, "a|b", "onFileCopyFile('a','b','','')" },
        { none, none, 0, P::FileClosePropertyId, 1, "onFileClose()" },
        { none, none, 0, P::FileCreateDirectoryPropertyId, "/Presets/Lead", "onFileCreateDirectory('/Presets/Lead')" },
        { none, none, 0, P::FileDeleteDirectoryPropertyId, "/Songs/Old", "onFileDeleteDirectory('/Songs/Old')" },
        { none, none, 0, P::FileDeleteFilePropertyId, "/Presets|\"a|b\"|extra",
          "onFileDeleteFile('/Presets','\"a|b\"')" },
        { none, none, 0, P::FileGetFileCrcPropertyId, "/Songs|s.song", "onFileGetFileCrc('/Songs','s.song')" },
        { none, none, 0, P::FileListDirectoryPropertyId, "/Samples", "onFileListDirectory('/Samples')" },
        { none, none, 0, P::FileListDirectoryPathPropertyId, "/Samples", "onFileListDirectoryPath('/Samples')" },
        { none, none, 0, P::FileListDirectoryDataPropertyId, "x|y", "onFileListDirectoryData('x|y')" },
        { none, none, 0, P::FileListDirectoryUnansweredPropertyId, "/Samples",
          "onFileListDirectoryUnanswered('/Samples')" },
        { none, none, 0, P::FileOpenForReadPropertyId, "/Songs|s.song", "onFileOpenForRead('/Songs','s.song')" },
        { none, none, 0, P::FileOpenForWritePropertyId, "/Songs", "onFileOpenForWrite('/Songs','')" },
        { none, none, 0, P::FileReadPropertyId, 3, "onFileRead()" },
        { none, none, 0, P::FileReadSetLocalFilePropertyId, "/tmp/a b", "onFileReadSetLocalFile('/tmp/a b')" },
        { none, none, 0, P::FileWritePropertyId, "AAH/gA==", "onFileWrite([0,1,255,128])" },
        { none, none, 0, P::FileWritePropertyId, "not*base64!", "" },
        { none, none, 0, P::FileRenameDirectoryPropertyId, "/A|/B", "onFileRenameDirectory('/A','/B')" },
        { none, none, 0, P::FileRenameFilePropertyId, "/A|a|/B|b|c", "onFileRenameFile('/A','a','/B','b')" },
        { none, none, 0, P::RequestPresetDirWriteCounterPropertyId, true, "onRequestPresetDirWriteCounter()" },
        { none, none, 0, P::RequestSongDirWriteCounterPropertyId, true, "onRequestSongDirWriteCounter()" },
        { none, none, 0, P::RequestSamplePoolDirWriteCounterPropertyId, true, "onRequestSamplePoolDirWriteCounter()" },
        { none, none, 0, P::PresetDirWriteCounterPropertyId, 70000, "onPresetDirWriteCounter(70000)" },
        { none, none, 0, P::SongDirWriteCounterPropertyId, 3, "onSongDirWriteCounter(3)" },
        { none, none, 0, P::SamplePoolDirWriteCounterPropertyId, -2, "onSamplePoolDirWriteCounter(-2)" },
        { none, none, 0, P::AssignSongToSlotPropertyId, 257, "onAssignSongToSlot('song_1.song',1)" },
        { none, none, 0, P::AssignSongToSlotPropertyId, 9, "onAssignSongToSlot('',9)" },
        { none, none, 0, P::AssignBassPresetToSlotPropertyId, 3, "onAssignPresetToSlot(1,'bass_3.preset',3)" },
        { none, none, 0, P::AssignLeadPresetToSlotPropertyId, 3, "onAssignPresetToSlot(3,'',3)" },
        { none, none, 0, P::AssignDrumPresetToSlotPropertyId, 2, "onAssignPresetToSlot(0,'',2)" },
        { none, none, 0, P::AssignChordPresetToSlotPropertyId, 8, "onAssignPresetToSlot(2,'',8)" },
        { none, none, 0, P::SetSelectedSongSlotPropertyId, 4, "onSetSelectedSongSlot(4)" },
        { none, none, 0, P::SelectBassPresetSlotPropertyId, 6, "onSelectPresetSlot(1,6)" },
        { none, none, 0, P::SelectDrumPresetSlotPropertyId, 2, "onSelectPresetSlot(0,2)" },
        { none, none, 0, P::SelectChordPresetSlotPropertyId, 258, "onSelectPresetSlot(2,2)" },
        { none, none, 0, P::SelectLeadPresetSlotPropertyId, 1, "onSelectPresetSlot(3,1)" },
        { &P::GestureCurveAssignmentsId, &P::GestureCurveAssignmentsModePropertyId, LumoMode::Bass,
          P::GestureCurveAssignmentsDataPropertyId, "g", "onGestureCurveAssignments(1,'g')" },
        { none, none, 0, P::TriggerIncModifierVersionPropertyId, true, "onTriggerIncModifierVersion()" },
        { none, none, 0, P::TriggerIncSeekerVersionPropertyId, true, "onTriggerIncSeekerVersion()" },
        { none, none, 0, P::TriggerLoadPresetCompletePropertyId, true, "onTriggerLoadPresetComplete()" },
        { none, none, 0, P::TriggerLoadSongCompletePropertyId, true, "onTriggerLoadSongComplete()" },
        { none, none, 0, P::MetronomeModePropertyId, 2, "onMetronomeMode(2)" },
        { none, none, 0, P::MidiModePropertyId, 1, "onMidiMode(1)" },
        { none, none, 0, P::MobileMidiModePropertyId, false, "onMobileMidiMode(false)" },
        { none, none, 0, P::VibrationPropertyId, true, "onVibration(true)" },
        { none, none, 0, P::PitchBendRangePropertyId, 24, "onPitchBendRange(24)" },
        { none, none, 0, P::PresetCrcsPropertyId, "1,-1,x", "onPresetCrcs([1,4294967295,0])" },
        { &P::ModePresetNameId, &P::ModePropertyId, LumoMode::Lead, P::NamePropertyId, "Lush",
          "onPresetName(3,'Lush')" },
        { none, none, 0, P::PresetPullCompletePropertyId, true, "onTriggerPresetPullComplete()" },
        { none, none, 0, P::QueueProgressMessagePropertyId, "Loading", "onQueueProgressMessage('Loading')" },
        { none, none, 0, P::ProgressMessagePropertyId, "Saving", "onProgressMessage('Saving')" },
        { &P::ModeSettingsId, &P::ModePropertyId, LumoMode::Chords, P::QuantizePropertyId, 2, "onQuantize(2,2)" },
        { none, none, 0, P::QueueLoadSongCompletePropertyId, true, "onQueueLoadSongComplete()" },
        { none, none, 0, P::QueueLoadPresetCompletePropertyId, true, "onQueueLoadPresetComplete()" },
        { none, none, 0, P::QueuePullPresetCompletePropertyId, true, "onQueuePullPresetComplete()" },
        { none, none, 0, P::QueueSongPullCompletePropertyId, true, "onQueuePullSongComplete()" },
        { none, none, 0, P::TriggerReloadSynthPartPropertyId, true, "onTriggerReloadSynthPart()" },
        { none, none, 0, P::RequestAmpVolumePropertyId, true, "onRequestAmpVolume()" },
        { none, none, 0, P::RequestAnyEventsInLooperPropertyId, true, "onRequestAnyEventsInLooper()" },
        { none, none, 0, P::RequestBatteryChargePercentPropertyId, true, "onRequestBatteryChargePercent()" },
        { none, none, 0, P::RequestLooperCrcsPropertyId, true, "onRequestLooperCrcs()" },
        { none, none, 0, P::RequestPresetCrcsPropertyId, true, "onRequestPresetCrcs()" },
        { none, none, 0, P::RequestBassPresetDataPropertyId, true, "onRequestBassPresetData()" },
        { none, none, 0, P::RequestChordsPresetDataPropertyId, true, "onRequestChordsPresetData()" },
        { none, none, 0, P::RequestDrumsPresetDataPropertyId, true, "onRequestDrumsPresetData()" },
        { none, none, 0, P::RequestLeadPresetDataPropertyId, true, "onRequestLeadPresetData()" },
        { none, none, 0, P::RequestSongDataPropertyId, true, "onRequestSongData()" },
        { none, none, 0, P::RequestTransportStatePropertyId, true, "onRequestTransportState()" },
        { none, none, 0, P::RestartPropertyId, true, "onTriggerRestart()" },
        { &P::ModeSettingsId, &P::ModePropertyId, LumoMode::Lead, P::ReverbPropertyId, 130, "onReverb(3,130)" },
        { none, none, 0, P::RootNotePropertyId, 200, "onRootNote(-56)" },
        { none, none, 0, P::RootNotePropertyId, -3, "onRootNote(-3)" },
        { none, none, 0, P::TriggerSaveCompletePropertyId, true, "onTriggerSaveComplete()" },
        { none, none, 0, P::ScalePropertyId, 255, "onScale(-1)" },
        { none, none, 0, P::SendUserConfigPropertyId, true, "onSendUserConfig()" },
        { none, none, 0, P::SongNamePropertyId, "Tune", "onSongName('Tune')" },
        { none, none, 0, P::ModifiedPropertyId, true, "onSongModified(true)" },
        { none, none, 0, P::SongPullCompletePropertyId, true, "onTriggerSongPullComplete()" },
        { none, none, 0, P::SpeakerEnablePropertyId, false, "onSpeakerEnable(false)" },
        { none, none, 0, P::TempoPropertyId, 98.5, "onTempo(98.5)" },
        { none, none, 0, P::TransportCommandPropertyId, 260, "onTransportCommand(4)" },
        { none, none, 0, P::TransportStatePropertyId, 2, "onTransportState(2)" },
        { none, none, 0, P::BassLoopsChangedPropertyId, true, "onTriggerSendBassLoops()" },
        { none, none, 0, P::ChordsLoopsChangedPropertyId, true, "onTriggerSendChordsLoops()" },
        { none, none, 0, P::DrumsLoopsChangedPropertyId, true, "onTriggerSendDrumsLoops()" },
        { none, none, 0, P::LeadLoopsChangedPropertyId, true, "onTriggerSendLeadLoops()" },
        { none, none, 0, P::BassModifiersChangedPropertyId, true, "onTriggerSendBassModifiers([])" },
        { none, none, 0, P::ChordsModifiersChangedPropertyId, true, "onTriggerSendChordsModifiers([])" },
        { none, none, 0, P::DrumsModifiersChangedPropertyId, true, "onTriggerSendDrumsModifiers([])" },
        { none, none, 0, P::LeadModifiersChangedPropertyId, true, "onTriggerSendLeadModifiers([m1,m2,])" },
        { none, none, 0, P::BassSeekersChangedPropertyId, true, "onTriggerSendBassSeekers([])" },
        { none, none, 0, P::ChordsSeekersChangedPropertyId, true, "onTriggerSendChordsSeekers([])" },
        { none, none, 0, P::DrumsSeekersChangedPropertyId, true, "onTriggerSendDrumsSeekers([s1])" },
        { none, none, 0, P::LeadSeekersChangedPropertyId, true, "onTriggerSendLeadSeekers([])" },
        { none, none, 0, P::BassPatternsChangedPropertyId, true, "onTriggerSendBassPatterns([])" },
        { none, none, 0, P::ChordsPatternsChangedPropertyId, true, "onTriggerSendChordsPatterns([pd:4294967295])" },
        { none, none, 0, P::DrumsPatternsChangedPropertyId, true, "onTriggerSendDrumsPatterns([])" },
        { none, none, 0, P::LeadPatternsChangedPropertyId, true, "onTriggerSendLeadPatterns([])" },
        { &P::ModeTuningId, &P::ModePropertyId, LumoMode::Bass, P::TuningPropertyId, "1,3,5", "onTuning(1,'1,3,5')" },
        { none, none, 0, P::UpdateCommandPropertyId, 4, "onUpdateCommand(4)" },
        { none, none, 0, P::TriggerStartDeviceDetectionPropertyId, true, "onTriggerStartDeviceDetection()" },
        { &P::ModeSettingsId, &P::ModePropertyId, LumoMode::Bass, P::VolumePropertyId, 300, "onVolume(1,44)" },
    };

    for (const auto& c : cases)
    {
        auto target = c.childType == nullptr ? f.lumo : f.partChild (*c.childType, *c.modeProperty, c.part);
        // Stops at a missing child, since a write to an invalid tree would tell nothing about the
        // callback.
        ASSERT_TRUE (target.isValid()) << c.expected;
        // The null argument means that no undo manager records the write; listeners are told all
        // the same.
        target.setProperty (c.property, c.value, nullptr);
        // Compares the whole log, so a second callback fired by the same write fails the row too.
        // Taking it also empties it for the next one.
        EXPECT_EQ (r.take(), juce::String (c.expected)) << c.property.toString();
    }
}

TEST (LumoDeviceProperties, ChangesOutsideTheTableCallNothing)
{
    StateFixture f;
    Recorder r (f.deviceTree);
    auto modeSettings = f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Bass);
    auto modifiers = f.partChild (P::ModifiersId, P::ModifierModePropertyId, LumoMode::Bass);
    juce::ValueTree modifier (P::ModifierId);
    modifiers.appendChild (modifier, nullptr);
    // Drops anything logged by adding the modifier, so that what follows is judged on its own.
    r.log.clear();

    // Editing an item of a list calls nothing. Lists go out when the part's changed flag on the
    // "Lumo" node is written, so code that edits items directly must also write the flag.
    modifier.setProperty (P::ModifierDataPropertyId, "changed", nullptr);
    // Synth patch and loop properties lie below the same node, so their changes do reach this
    // listener, yet they have no callback here. The loop record, for one, has callbacks of its
    // own.
    f.creator.bassSynthPatch.valueTree.setProperty (LumoSynthPatch::OctavePropertyId, 3, nullptr);
    f.creator.bassLoopData.valueTree.setProperty (LumoLoopData::NBarsPropertyId, 3, nullptr);
    // Renaming the part is itself not reported, but it moves the child from Bass to Lead for the
    // changes that follow.
    modeSettings.setProperty (P::ModePropertyId, "Lead", nullptr);
    f.lumo.setProperty ("notInTheTable", 1, nullptr);
    f.lumo.setProperty (P::QuantizePropertyId, 1, nullptr); // a child property on the root node
    f.creator.loadedSongs.valueTree.getChild (0).setProperty (PavonaLoadedSongs::SongFilenamePropertyId, "x", nullptr);
    EXPECT_EQ (r.take(), "");

    // The part is read from the mode property at the time of the change.
    modeSettings.setProperty (P::VolumePropertyId, 7, nullptr);
    // The child made for Bass now reports part 3, because its mode property was set to "Lead"
    // above.
    EXPECT_EQ (r.take(), "onVolume(3,7)");
    // An unknown part name does not stop the callback: it runs with part -1, so a handler that
    // indexes by part has to expect that value.
    modeSettings.setProperty (P::ModePropertyId, "Nobody", nullptr);
    modeSettings.setProperty (P::VolumePropertyId, 8, nullptr);
    EXPECT_EQ (r.take(), "onVolume(-1,8)");
}

TEST (LumoDeviceProperties, PartTriggersNeedThePartsChild)
{
    StateFixture f;
    Recorder r (f.deviceTree);
    // Removes one child from each of three kinds, each for another part, so that modifiers, loops
    // and patterns are covered with three writes.
    f.lumo.removeChild (f.partChild (P::ModifiersId, P::ModifierModePropertyId, LumoMode::Bass), nullptr);
    f.lumo.removeChild (f.partChild (P::LoopDataId, P::ModePropertyId, LumoMode::Chords), nullptr);
    f.lumo.removeChild (f.partChild (P::PatternsId, P::PatternModePropertyId, LumoMode::Lead), nullptr);
    r.log.clear();

    // The flag is written but its part has no child, so the trigger stays silent. With a child
    // that is merely empty it would run with [].
    f.lumo.setProperty (P::BassModifiersChangedPropertyId, true, nullptr);
    f.lumo.setProperty (P::ChordsLoopsChangedPropertyId, true, nullptr);
    f.lumo.setProperty (P::LeadPatternsChangedPropertyId, true, nullptr);
    EXPECT_EQ (r.take(), "");
}

TEST (LumoDeviceProperties, FileCommandsClimbingOutOfTheirFolderAreRefused)
{
    StateFixture f;
    Recorder r (f.deviceTree);
    // Collects the log lines written from here on, so the test can see that a refusal is reported
    // and not just dropped.
    LogLineRecorder capture;

    // Each command has ".." as a whole path segment, in turn in the name, the folder, the target
    // or between quotes. The quoted row shows that quotes do not hide it, and "/B/../../C" that it
    // is found in the middle of a path.
    const std::pair<const juce::Identifier*, const char*> cases[] = {
        { &P::FileOpenForReadPropertyId, "/Presets|../secret" },
        { &P::FileOpenForWritePropertyId, "/Presets/../..|a.preset" },
        { &P::FileCopyFilePropertyId, "/A|a|..|b" },
        { &P::FileRenameFilePropertyId, "/A|a|/B/\"..\"|b" },
        { &P::FileRenameDirectoryPropertyId, "/A|/B/../../C" },
        { &P::FileDeleteFilePropertyId, "..|x" },
        { &P::FileGetFileCrcPropertyId, "/Songs|../../x" },
        { &P::FileListDirectoryPropertyId, "/.." },
        { &P::FileCreateDirectoryPropertyId, "../Presets" },
        { &P::FileDeleteDirectoryPropertyId, "/Presets/.." },
    };
    for (const auto& [id, text] : cases)
    {
        // Written onto the node directly, so the refusal happens on the receiving side, before the
        // callback, and does not depend on the do... operations being used.
        f.lumo.setProperty (*id, text, nullptr);
        EXPECT_EQ (r.take(), "") << text;
    }
    EXPECT_TRUE (capture.text().contains ("refused fileDeleteDirectory"));

    // A name that merely contains dots is a name.
    f.lumo.setProperty (P::FileOpenForReadPropertyId, "/Presets|a..b.preset", nullptr);
    EXPECT_EQ (r.take(), "onFileOpenForRead('/Presets','a..b.preset')");
}

//==============================================================================
TEST (LumoDeviceProperties, BindingFindsTheMemberRecordsChildren)
{
    juce::ValueTree device ("LumoType");
    juce::ValueTree lumo (P::LumoDevicePropertiesId);
    device.appendChild (lumo, nullptr);
    // Adds a child with the given part name, or with no mode property at all when mode is null,
    // and returns it so that bindings can be compared with it.
    auto add = [&lumo] (const juce::Identifier& type, const char* mode)
    {
        juce::ValueTree child (type);
        if (mode != nullptr)
            child.setProperty (P::ModePropertyId, mode, nullptr);
        lumo.appendChild (child, nullptr);
        return child;
    };
    // Near misses come first: "bass" in lower case must not match, and no synth patch member takes
    // "Drums". The later exact "Bass" must be chosen over both, and over the second "Bass" after
    // it.
    add (P::SynthPatchId, "bass");
    add (P::SynthPatchId, "Drums");
    const auto firstBass = add (P::SynthPatchId, "Bass");
    add (P::SynthPatchId, "Bass");
    const auto mixer = add (P::MixerPatchId, nullptr);
    // A loop child without a mode belongs to no part, so it must not be taken for Drums, the part
    // with number 0.
    add (P::LoopDataId, nullptr);
    const auto leadLoop = add (P::LoopDataId, "Lead");
    const auto songs = add (P::PavonaLoadedSongsId, nullptr);
    const int childCount = lumo.getNumChildren();

    P props (P::LumoDevicePropertiesId);
    // The node is found here and not created, so wrapOrCreate binds what fits and leaves the
    // absent members unbound. Callers have to check isBound before relying on a member record.
    props.wrapOrCreate (device);
    EXPECT_EQ (props.valueTree, lumo);
    EXPECT_EQ (lumo.getNumChildren(), childCount); // nothing repaired or created
    EXPECT_FALSE (props.kitPatch.isBound());
    EXPECT_EQ (props.bassSynthPatch.valueTree, firstBass);
    EXPECT_FALSE (props.chordsSynthPatch.isBound());
    EXPECT_FALSE (props.leadSynthPatch.isBound());
    EXPECT_EQ (props.mixerPatch.valueTree, mixer);
    EXPECT_FALSE (props.userParams.isBound());
    EXPECT_EQ (props.leadLoopData.valueTree, leadLoop);
    EXPECT_FALSE (props.drumsLoopData.isBound());
    EXPECT_EQ (props.loadedSongs.valueTree, songs);
    EXPECT_FALSE (props.loadedPresets.isBound());
}

TEST (LumoDeviceProperties, MembersOfTwoInstancesShareTheNodesChildren)
{
    StateFixture f;
    P second (P::LumoDevicePropertiesId);
    second.wrap (f.deviceTree);
    EXPECT_EQ (second.valueTree, f.lumo);
    // The same node and not an equal one, so an edit through one instance's record is at once
    // visible through the other's.
    EXPECT_EQ (second.bassSynthPatch.valueTree, f.creator.bassSynthPatch.valueTree);
    EXPECT_EQ (second.kitPatch.drumPatches[3].valueTree, f.creator.kitPatch.drumPatches[3].valueTree);
    EXPECT_EQ (second.userParams.valueTree, f.creator.userParams.valueTree);
    EXPECT_EQ (second.drumsLoopData.valueTree, f.creator.drumsLoopData.valueTree);
    EXPECT_EQ (second.loadedPresets.valueTree, f.creator.loadedPresets.valueTree);

    // A starting text that no write below uses, so that a call with an empty text would show up
    // too.
    juce::String heard = "nothing";
    second.bassLoopData.onEventData = [&heard] (juce::String v) { heard = v; };
    // The callback is set but the record is not yet listening, so the write goes unheard. A member
    // record needs its own registration, apart from that of the instance that owns it.
    f.creator.bassLoopData.setEventData ("unregistered");
    EXPECT_EQ (heard, "nothing");
    second.bassLoopData.valueTree.addListener (&second.bassLoopData);
    // A value different from the one before, as an unchanged property might not be reported and
    // the test would then prove nothing.
    f.creator.bassLoopData.setEventData ("AQID");
    EXPECT_EQ (heard, "AQID");
}

//==============================================================================
// Three registered instances on one node: each operation through the first is
// heard by the ones its announcement names; the same call again shows how an
// unchanged value is announced.
TEST (LumoDeviceProperties, EachOperationIsHeardByTheInstancesItsAnnouncementNames)
{
    // The four texts are the complete logs expected from the writing instance and from each of the
    // others, for the first call and for an identical second one.
    struct Case
    {
        const char* name;
        // Gets the instance to act through, so the table can be built before the recorders exist.
        std::function<void (P&)> operation;
        const char* writerFirst;
        const char* othersFirst;
        const char* writerAgain;
        const char* othersAgain;
    };
    // Must outlive the table, because the activatePreset rows capture it by reference.
    PresetEntry preset (juce::ValueTree ("PresetEntry").setProperty (MediaEntry::nameId, "Deep", nullptr));
    // The rows fall into groups. Audio settings are heard by the writer as well and are silent
    // when repeated. Names, curves and CRCs skip the writer and are silent when repeated, and
    // setTuning chooses between both ways by its flag. Progress messages and file commands skip
    // the writer at first, but the same value again is sent to everyone. Requests and list updates
    // skip the writer both times, yet reach the others on a repeat. activatePreset mixes these: a
    // repeat sends just the slot commands, now to the writer too.
    const Case cases[] = {
        { "setQuantize", [] (P& p) { p.setQuantize (LumoMode::Bass, LumoQuantize::kQuantizeGroove); },
          "onQuantize(1,2)", "onQuantize(1,2)", "", "" },
        { "setDelay", [] (P& p) { p.setDelay (LumoMode::Drums, 9); }, "onDelay(0,9)", "onDelay(0,9)", "", "" },
        { "setReverb", [] (P& p) { p.setReverb (LumoMode::Lead, 3); }, "onReverb(3,3)", "onReverb(3,3)", "", "" },
        { "setVolume", [] (P& p) { p.setVolume (LumoMode::Chords, 90); }, "onVolume(2,90)", "onVolume(2,90)", "", "" },
        { "setTuning self", [] (P& p) { p.setTuning (LumoMode::Lead, "1,2", true); }, "onTuning(3,'1,2')",
          "onTuning(3,'1,2')", "", "" },
        { "setTuning others", [] (P& p) { p.setTuning (LumoMode::Lead, "1,3", false); }, "", "onTuning(3,'1,3')", "",
          "" },
        { "setPresetName", [] (P& p) { p.setPresetName (LumoMode::Lead, "Soft"); }, "", "onPresetName(3,'Soft')", "",
          "" },
        { "setBezierCurves", [] (P& p) { p.setBezierCurves (LumoMode::Bass, "QQ=="); }, "", "onBezierCurves(1,'QQ==')",
          "", "" },
        { "setEventCurveAssignments", [] (P& p) { p.setEventCurveAssignments (LumoMode::Drums, "e"); }, "",
          "onEventCurveAssignments(0,'e')", "", "" },
        { "setGestureCurveAssignments", [] (P& p) { p.setGestureCurveAssignments (LumoMode::Chords, "g"); }, "",
          "onGestureCurveAssignments(2,'g')", "", "" },
        { "setSongName", [] (P& p) { p.setSongName ("Night"); }, "", "onSongName('Night')", "", "" },
        { "setPresetCrcs",
          [] (P& p) {
              // Differs from the default of four zeros, so the first call is a change and the
              // second is not.
              p.setPresetCrcs ({ 1, 2, 3, 4 });
          },
          "", "onPresetCrcs([1,2,3,4])", "", "" },
        { "setProgressMessage", [] (P& p) { p.setProgressMessage ("Busy"); }, "", "onProgressMessage('Busy')",
          "onProgressMessage('Busy')", "onProgressMessage('Busy')" },
        { "doFileCreateDirectory", [] (P& p) { p.doFileCreateDirectory ("/Presets/Bass"); }, "",
          "onFileCreateDirectory('/Presets/Bass')", "onFileCreateDirectory('/Presets/Bass')",
          "onFileCreateDirectory('/Presets/Bass')" },
        { "doFileListDirectory", [] (P& p) { p.doFileListDirectory ("/Songs"); }, "", "onFileListDirectory('/Songs')",
          "onFileListDirectory('/Songs')", "onFileListDirectory('/Songs')" },
        { "doFileDeleteFile", [] (P& p) { p.doFileDeleteFile ("/Presets/Bass", "Deep01"); }, "",
          "onFileDeleteFile('/Presets/Bass','Deep01')", "onFileDeleteFile('/Presets/Bass','Deep01')",
          "onFileDeleteFile('/Presets/Bass','Deep01')" },
        { "requestPresetDirWriteCounter", [] (P& p) { p.requestPresetDirWriteCounter(); }, "",
          "onRequestPresetDirWriteCounter()", "", "onRequestPresetDirWriteCounter()" },
        { "requestSongDirWriteCounter", [] (P& p) { p.requestSongDirWriteCounter(); }, "",
          "onRequestSongDirWriteCounter()", "", "onRequestSongDirWriteCounter()" },
        { "requestSamplePoolDirWriteCounter", [] (P& p) { p.requestSamplePoolDirWriteCounter(); }, "",
          "onRequestSamplePoolDirWriteCounter()", "", "onRequestSamplePoolDirWriteCounter()" },
        { "setModifiers",
          [] (P& p) {
              // The same list twice is still announced twice to the others: the announcement comes
              // from the changed flag, which is toggled on each call, and not from a comparison of
              // the items.
              p.setModifiers (LumoMode::Chords, { "a", "b" });
          },
          "", "onTriggerSendChordsModifiers([a,b])", "", "onTriggerSendChordsModifiers([a,b])" },
        { "setModifiers empty", [] (P& p) { p.setModifiers (LumoMode::Drums, {}); }, "",
          "onTriggerSendDrumsModifiers([])", "", "onTriggerSendDrumsModifiers([])" },
        { "setSeekers", [] (P& p) { p.setSeekers (LumoMode::Lead, { "s" }); }, "", "onTriggerSendLeadSeekers([s])", "",
          "onTriggerSendLeadSeekers([s])" },
        { "activatePreset", [&preset] (P& p) { p.activatePreset (LumoMode::Bass, preset, "deep_1.preset"); },
          "onDelay(1,50) onReverb(1,100) onVolume(1,200)",
          "onAssignPresetToSlot(1,'deep_1.preset',1) onSelectPresetSlot(1,1) onPresetName(1,'Deep') "
          "onDelay(1,50) "
          "onReverb(1,100) onVolume(1,200)",
          "onAssignPresetToSlot(1,'deep_1.preset',1) onSelectPresetSlot(1,1)",
          "onAssignPresetToSlot(1,'deep_1.preset',1) onSelectPresetSlot(1,1)" },
        { "activatePreset entry", [&preset] (P& p) { p.activatePreset (LumoMode::Drums, preset, "kit_1.preset"); },
          "onReverb(0,255) onVolume(0,200)",
          "onAssignPresetToSlot(0,'kit_1.preset',1) onSelectPresetSlot(0,1) onPresetName(0,'Deep') "
          "onReverb(0,255) onVolume(0,200)",
          "onAssignPresetToSlot(0,'kit_1.preset',1) onSelectPresetSlot(0,1)",
          "onAssignPresetToSlot(0,'kit_1.preset',1) onSelectPresetSlot(0,1)" },
        { "updatePresetMetadata", [] (P& p) { p.updatePresetMetadata ("Lead One", LumoMode::Lead); },
          "onDelay(3,100) onReverb(3,129) onVolume(3,200)",
          "onPresetName(3,'Lead One') onDelay(3,100) onReverb(3,129) onVolume(3,200)", "", "" },
    };

    for (const auto& c : cases)
    {
        // A new node for each row; values left by an earlier row would turn a first call into a
        // repeat.
        StateFixture f;
        // Move the Lead audio values off their defaults so the reset is a change.
        auto lead = f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Lead);
        lead.setProperty (P::DelayPropertyId, 1, nullptr);
        lead.setProperty (P::ReverbPropertyId, 1, nullptr);
        lead.setProperty (P::VolumePropertyId, 1, nullptr);
        // The same for Bass, whose defaults are delay 50, reverb 100 and volume 200.
        // activatePreset must report all three as it puts them back.
        f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Bass)
            .setProperty (P::VolumePropertyId, 1, nullptr);
        // Drums gets a volume and a reverb but no delay, matching its defaults, so its reset is
        // expected to report two values and not three.
        f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Drums)
            .setProperty (P::VolumePropertyId, 1, nullptr);
        f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Drums)
            .setProperty (P::ReverbPropertyId, 1, nullptr);
        f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Bass).setProperty (P::DelayPropertyId, 1, nullptr);
        f.partChild (P::ModeSettingsId, P::ModePropertyId, LumoMode::Bass)
            .setProperty (P::ReverbPropertyId, 1, nullptr);

        // Created after the values above were moved, so their logs start empty. Two listeners
        // besides the writer show that an announcement reaches more than one other instance.
        Recorder a (f.deviceTree), b (f.deviceTree), c3 (f.deviceTree);
        // Acts through the first recorder's own instance, which makes it the writer that some
        // announcements leave out.
        c.operation (a.props);
        EXPECT_EQ (a.take(), c.writerFirst) << c.name;
        EXPECT_EQ (b.take(), c.othersFirst) << c.name;
        EXPECT_EQ (c3.take(), c.othersFirst) << c.name;
        // Nothing is reset in between, so the values are now unchanged and the way of announcing a
        // repeat shows.
        c.operation (a.props);
        EXPECT_EQ (a.take(), c.writerAgain) << c.name << " again";
        EXPECT_EQ (b.take(), c.othersAgain) << c.name << " again";
        EXPECT_EQ (c3.take(), c.othersAgain) << c.name << " again";
    }
}

TEST (LumoDeviceProperties, OperationsWriteTheFirstMatchingChild)
{
    StateFixture f;
    P& p = f.creator;

    // The Drums child starts without a delay property, so this write adds it.
    p.setDelay (LumoMode::Drums, 12);
    EXPECT_EQ ((int) p.getModeChild (LumoMode::Drums).getProperty (P::DelayPropertyId), 12);
    p.setQuantize (LumoMode::Chords, LumoQuantize::kQuantizeSnapToGrid);
    EXPECT_EQ (p.getQuantize (LumoMode::Chords), LumoQuantize::kQuantizeSnapToGrid);
    // The flag decides just who is told; the text is stored either way.
    p.setTuning (LumoMode::Bass, "1,4,5", false);
    EXPECT_EQ (p.getTuning (LumoMode::Bass), "1,4,5");
    p.setPresetName (LumoMode::Lead, "Bright");
    EXPECT_EQ (p.getPresetName (LumoMode::Lead), "Bright");

    p.setSeekers (LumoMode::Lead, { "a", "b" });
    EXPECT_EQ (p.getRawSeekerList (LumoMode::Lead), juce::StringArray ({ "a", "b" }));
    p.setModifiers (LumoMode::Chords, { "x" });
    // The second call replaces the list: the result is y, z and not x, y, z.
    p.setModifiers (LumoMode::Chords, { "y", "z" });
    EXPECT_EQ (p.getRawModifierList (LumoMode::Chords), juce::StringArray ({ "y", "z" }));
    // Mixer has no "Modifiers" child, and the getter answers with an empty list.
    EXPECT_TRUE (p.getRawModifierList (LumoMode::Mixer).isEmpty());

    // A part without children of its own: nothing is written, getters give empty values.
    const auto before = f.lumo.createXml()->toString();
    // Covers a real part without children, the invalid marker and a number outside the named
    // values. The comparison of the whole node as XML at the end proves that none of the writes
    // landed anywhere, the wrong part included.
    for (auto part : { LumoMode::Mixer, LumoMode::Invalid, (LumoMode::ModeId) 9 })
    {
        p.setQuantize (part, LumoQuantize::kQuantizeGroove);
        p.setVolume (part, 1);
        p.setTuning (part, "9", true);
        p.setPresetName (part, "n");
        p.setBezierCurves (part, "c");
        p.setModifiers (part, { "m" });
        EXPECT_EQ (p.getQuantize (part), 0);
        EXPECT_EQ (p.getTuning (part), "");
        EXPECT_FALSE (p.getModeChild (part).isValid());
    }
    EXPECT_EQ (f.lumo.createXml()->toString(), before);

    // Without a Bass "Modifiers" child nothing is written and nothing toggled.
    Recorder other (f.deviceTree);
    f.lumo.removeChild (f.partChild (P::ModifiersId, P::ModifierModePropertyId, LumoMode::Bass), nullptr);
    p.setModifiers (LumoMode::Bass, { "q" });
    EXPECT_EQ (other.take(), "");
    // The flag keeps its default, so listeners are not told to send a list that was not stored.
    EXPECT_FALSE ((bool) f.lumo.getProperty (P::BassModifiersChangedPropertyId));
}

TEST (LumoDeviceProperties, ActivatePresetUsesSlotOneOfThePartsList)
{
    StateFixture f;
    Recorder other (f.deviceTree);
    P& p = f.creator;
    // Another handle on the same lists, so it shows the file names activatePreset writes.
    auto lists = p.loadedPresets.valueTree;

    p.activatePreset (LumoMode::Lead, PresetEntry (namedPreset ("Lead")), "lead_7.preset");
    const auto leadList = lists.getChildWithName (PavonaLoadedPresets::LeadLoadedPresetsId);
    // Slot numbers are child indexes counted from 0, so slot 1 is the second child.
    EXPECT_EQ (leadList.getChild (1).getProperty (PavonaLoadedPresets::PresetFilenamePropertyId).toString(),
               "lead_7.preset");
    // Both commands carry the slot number, not the file name. The name has to be in the list
    // before the assign command goes out, since the callback looks it up there.
    EXPECT_EQ ((int) f.lumo.getProperty (P::AssignLeadPresetToSlotPropertyId), 1);
    EXPECT_EQ ((int) f.lumo.getProperty (P::SelectLeadPresetSlotPropertyId), 1);
    EXPECT_EQ (p.getPresetName (LumoMode::Lead), "Lead");
    other.log.clear();

    // The mixer goes to the Drum list and properties and changes no audio values.
    p.activatePreset (LumoMode::Mixer, PresetEntry (namedPreset ("Mix")), "mix.preset");
    const auto drumList = lists.getChildWithName (PavonaLoadedPresets::DrumLoadedPresetsId);
    EXPECT_EQ (drumList.getChild (1).getProperty (PavonaLoadedPresets::PresetFilenamePropertyId).toString(),
               "mix.preset");
    // No onPresetName follows, because the mixer has no preset name child and setting a name for
    // such a part writes nothing.
    EXPECT_EQ (other.take(), "onAssignPresetToSlot(0,'mix.preset',1) onSelectPresetSlot(0,1)");

    // A list with a single slot keeps its file names; the commands still go out.
    auto chordList = lists.getChildWithName (PavonaLoadedPresets::ChordLoadedPresetsId);
    // Removing index 1 moves the later slots down, so repeating it leaves slot 0 alone.
    while (chordList.getNumChildren() > 1)
        chordList.removeChild (1, nullptr);
    other.log.clear();
    p.activatePreset (LumoMode::Chords, PresetEntry (namedPreset ("C")), "chord.preset");
    // The file name is not put into slot 0 as a fallback, so the assign command can find none and
    // reports ''.
    EXPECT_FALSE (chordList.getChild (0).hasProperty (PavonaLoadedPresets::PresetFilenamePropertyId));
    // Checks just the beginning, because the new preset name "C" is announced after the two slot
    // commands.
    EXPECT_TRUE (other.take().startsWith ("onAssignPresetToSlot(2,'',1) onSelectPresetSlot(2,1)"));
}

TEST (LumoDeviceProperties, FileOperationsRefuseInvalidNamesAndLogTheRefusal)
{
    StateFixture f;
    Recorder other (f.deviceTree);
    LogLineRecorder capture;
    P& p = f.creator;

    // Refused are a name with a blank, a name or folder that climbs with "..", and a name with a
    // letter outside ASCII. Both arguments of doFileDeleteFile are checked, as the second and
    // third calls show.
    p.doFileDeleteFile ("/Presets/Bass", "has blank");
    p.doFileDeleteFile ("/Presets/Bass", "../../Songs");
    p.doFileDeleteFile ("/Presets/../..", "name");
    p.doFileListDirectory ("/Songs/../..");
    p.doFileCreateDirectory ("../outside");
    p.doFileCreateDirectory ("caf\xc3\xa9");
    EXPECT_EQ (other.take(), "");
    // The refusal comes before the write: the properties still hold their empty defaults, so no
    // listener could have been told.
    EXPECT_EQ (f.lumo.getProperty (P::FileDeleteFilePropertyId).toString(), "");
    EXPECT_EQ (f.lumo.getProperty (P::FileListDirectoryPropertyId).toString(), "");
    EXPECT_EQ (f.lumo.getProperty (P::FileCreateDirectoryPropertyId).toString(), "");
    const auto logged = capture.text();
    EXPECT_TRUE (logged.contains ("doFileDeleteFile refused the name \"../../Songs\"")) << logged;
    EXPECT_TRUE (logged.contains ("doFileListDirectory refused")) << logged;

    // An empty folder and name pass the check and are stored as the bare separator "|". The check
    // looks at what a name contains and does not demand that there is one.
    p.doFileDeleteFile ("", "");
    EXPECT_EQ (f.lumo.getProperty (P::FileDeleteFilePropertyId).toString(), "|");
}

TEST (LumoDeviceProperties, UnboundInstanceWritesNothingButStillLogsRequests)
{
    LogLineRecorder capture;
    // Constructed but not wrapped, so it has no node. The calls below must return without effect
    // instead of failing.
    P unbound (P::LumoDevicePropertiesId);
    unbound.setVolume (LumoMode::Bass, 3);
    unbound.setModifiers (LumoMode::Bass, { "a" });
    unbound.activatePreset (LumoMode::Bass, PresetEntry (namedPreset ("n")), "f");
    unbound.doFileListDirectory ("/Songs");
    unbound.requestSongDirWriteCounter();
    EXPECT_FALSE (unbound.isBound());
    EXPECT_EQ (unbound.getTuning (LumoMode::Bass), "");
    // Gives an empty list and not the four zeros of a new node, so callers must check the size
    // before indexing by part.
    EXPECT_TRUE (unbound.getPresetCrcs().empty());
    // The log line is written even without a node, so its presence in a log does not prove that
    // the request reached anyone.
    EXPECT_TRUE (capture.text().contains ("Requesting song dir write counter"));
}
