/*
 * Builds, binds and queries the tree of one preset. Building fills a new tree with the part's
 * mode, tuning, sound and default records; binding attaches to an existing tree and completes it.
 * The queries keep no state of their own and read the tree afresh, so they follow later changes to
 * it. The mode decides which kind of patch counts as the sound, and the sample queries go down
 * through the sound to its sample set, finding samples by the UUID in their file names.
 */
#include "content/library/PresetEntry.h"

#include "content/records/BezierCurvesEntry.h"
#include "content/records/CurveAssignmentsEntry.h"
#include "content/records/EventCurveAssignmentsEntry.h"
#include "content/records/GestureCurveAssignmentsEntry.h"
#include "content/records/ModifierList.h"
#include "content/records/PatternList.h"
#include "content/records/SeekerList.h"
#include "content/records/TuningEntry.h"
#include "device/state/LumoKitPatch.h"
#include "device/state/LumoSynthPatch.h"
#include "foundation/FileNames.h"

const juce::Identifier PresetEntry::PresetEntryId ("PresetEntry");
const juce::Identifier PresetEntry::modeId ("mode");
const juce::Identifier PresetEntry::SoundPresetId ("SoundPreset");
const juce::Identifier PresetEntry::SampleSet ("SampleSet");
const juce::Identifier PresetEntry::SampledSound ("SampledSound");
const juce::Identifier PresetEntry::fileNameId ("fileName");
const juce::Identifier PresetEntry::subdirectoryId ("subdirectory");
const juce::String PresetEntry::fileExtension (".nuvrapreset");

namespace
{
// The returned tree is a counted reference to the record's node, so the node outlives the local
// record that made it.
template <typename Record>
juce::ValueTree makeDefaultNode()
{
    Record record;
    record.wrapOrCreate (juce::ValueTree());
    return record.valueTree;
}

juce::ValueTree makeCurveNode (const juce::Identifier& type, const juce::Identifier& nameProperty,
                               const juce::String& name, const juce::Identifier& dataProperty, const juce::String& data)
{
    juce::ValueTree node (type);
    node.setProperty (nameProperty, name, nullptr);
    node.setProperty (dataProperty, data, nullptr);
    return node;
}
} // namespace

// A sound and its tuning are chosen together: drums get a kit patch and percussion tuning, and any
// other part, an invalid one included, gets a synth patch and tonal tuning. No undo manager is
// passed, so none of this filling can be undone.
PresetEntry::PresetEntry (LumoMode::ModeId part) : MediaEntry (PresetEntryId)
{
    setMode (part);

    juce::ValueTree soundPreset (SoundPresetId);
    if (part == LumoMode::Drums)
    {
        soundPreset.appendChild (makeDefaultNode<LumoKitPatch>(), nullptr);
        valueTree.appendChild (TuningEntry::create (TuningEntry::PercussionTypeString), nullptr);
    }
    else
    {
        soundPreset.appendChild (makeDefaultNode<LumoSynthPatch>(), nullptr);
        valueTree.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
    }
    valueTree.appendChild (soundPreset, nullptr);
    valueTree.appendChild (makeDefaultNode<ModifierList>(), nullptr);
    valueTree.appendChild (makeDefaultNode<SeekerList>(), nullptr);
    valueTree.appendChild (makeCurveNode (BezierCurvesEntry::BezierCurvesId,
                                          BezierCurvesEntry::BezierCurvesNamePropertyId, "Default BezierCurves",
                                          BezierCurvesEntry::BezierCurvesDataPropertyId,
                                          BezierCurvesEntry::getDefaultBeziderCurvesString()),
                           nullptr);
    valueTree.appendChild (makeCurveNode (GestureCurveAssignmentsEntry::GestureCurveAssignmentsId,
                                          CurveAssignmentsEntry::NamePropertyId, "Default GestureCurveAssignments",
                                          CurveAssignmentsEntry::DataPropertyId,
                                          CurveAssignmentsEntry::makeDefaultAssignmentsString (47)),
                           nullptr);
    valueTree.appendChild (makeCurveNode (EventCurveAssignmentsEntry::EventCurveAssignmentsId,
                                          CurveAssignmentsEntry::NamePropertyId, "Default EventCurveAssignments",
                                          CurveAssignmentsEntry::DataPropertyId,
                                          CurveAssignmentsEntry::makeDefaultAssignmentsString (14)),
                           nullptr);
    valueTree.appendChild (makeDefaultNode<PatternList>(), nullptr);
}

PresetEntry::PresetEntry (const juce::ValueTree& tree) : MediaEntry (PresetEntryId, Unfilled {})
{
    // Only the binding is observable, so no throw-away default tree is built.
    wrapOrCreate (tree);
    // Everything a preset is used for reads its sound and records: a library
    // record listed before its file was built is built now.
    completeDeferred (valueTree);
}

// The part is stored as its name, not its number, and getMode maps that name back. Code that
// compares the raw property must therefore compare text.
void PresetEntry::setMode (LumoMode::ModeId part, juce::UndoManager*)
{
    setValue (LumoMode::getName (part), modeId, true);
}

LumoMode::ModeId PresetEntry::getMode() const
{
    return LumoMode::getModeId (valueTree.getProperty (modeId).toString());
}

// The mode, not the content, picks the child: a tree marked as drums that holds just a synth patch
// gives an invalid tree. Changing the mode alone therefore hides the existing sound.
juce::ValueTree PresetEntry::getSynthOrKitPatch() const
{
    const auto soundPreset = valueTree.getChildWithName (SoundPresetId);
    if (! soundPreset.isValid())
        return {};
    return soundPreset.getChildWithName (getMode() == LumoMode::Drums ? LumoKitPatch::KitPatchId
                                                                      : LumoSynthPatch::SynthPatchId);
}

// Asking an invalid tree for a child gives another invalid tree, so a preset without a sound or a
// sample set needs no check here, and loops over the result run zero times.
juce::ValueTree PresetEntry::getSampleSetTree() const
{
    return valueTree.getChildWithName (SoundPresetId).getChildWithName (SampleSet);
}

bool PresetEntry::usesSamples() const
{
    return getSampleSetTree().getChildWithName (SampledSound).isValid();
}

// Walks the children whatever their type, while usesSamples wants one of type SampledSound. Three
// sounds with the UUIDs A, none and A give A, A.
std::vector<juce::Uuid> PresetEntry::getSampleUuids() const
{
    std::vector<juce::Uuid> uuids;
    for (const auto& sound : getSampleSetTree())
    {
        const auto uuid = getUUIDFromFileName (sound.getProperty (fileNameId).toString());
        if (! uuid.isNull())
            uuids.push_back (uuid);
    }
    return uuids;
}

juce::String PresetEntry::getSampleSet (const juce::Uuid& sampleUuid) const
{
    // File names without a UUID also read as null, so a null argument would otherwise match the
    // first such sound and return its folder.
    if (sampleUuid.isNull())
        return {};
    for (const auto& sound : getSampleSetTree())
        if (getUUIDFromFileName (sound.getProperty (fileNameId).toString()) == sampleUuid)
            return sound.getProperty (subdirectoryId).toString();
    return {};
}
