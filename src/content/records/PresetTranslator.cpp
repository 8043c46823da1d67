/*
 * Converts a preset tree in place, reading each packed record through a translation layer and
 * writing the decoded fields back as text properties and child nodes. convertLegacyToHumanReadable
 * drives the work: seekers are translated and their list restamped, then modifiers are translated,
 * regrouped into chains and the old modifier list is dropped. Translation has to come before
 * grouping, because it writes the chain index that grouping reads. The static translate methods
 * keep no state of their own and work on a single record, so a record that fails to decode doesn't
 * hold up the others.
 */
#include "content/records/PresetTranslator.h"

#include "content/records/ChordModifierParams.h"
#include "content/records/CompatibilityEntry.h"
#include "content/records/ModifierChain.h"
#include "content/records/ModifierMetricOut.h"
#include "content/records/ModifierMetricSource.h"
#include "content/records/ModifierTranslationLayer.h"
#include "content/records/SeekerEntry.h"
#include "content/records/SeekerTranslationLayer.h"

#include <cstdio>
#include <map>

// These texts are stored as property values in the preset, so editing one changes the written
// format and not just a label. They are built during static initialization, so other static
// initializers must not rely on them.
const juce::String PresetTranslator::AFTERTOUCH_STR ("Aftertouch");
const juce::String PresetTranslator::ALWAYS_STR ("Always");
const juce::String PresetTranslator::ANY_STR ("Any");
const juce::String PresetTranslator::CHORD_STR ("Chord");
const juce::String PresetTranslator::CONTROLLER_STR ("Controller");
const juce::String PresetTranslator::DEFAULT_MOTION_SRC_STR ("Default Motion Source");
const juce::String PresetTranslator::DEFAULT_NOTE_SRC_STR ("Default Note Source");
const juce::String PresetTranslator::DEFAULT_STR ("Default");
const juce::String PresetTranslator::EIGHT_STR ("8");
const juce::String PresetTranslator::LINEAR_STR ("Linear");
const juce::String PresetTranslator::MIDI_FILE_PROCESSOR_STR ("MIDI File Processor");
const juce::String PresetTranslator::MODIFIER_STR ("Modifier");
const juce::String PresetTranslator::MPE_X_STR ("MPE X");
const juce::String PresetTranslator::MPE_Y_STR ("MPE Y");
const juce::String PresetTranslator::MPE_Z_STR ("MPE Z");
const juce::String PresetTranslator::NONE_STR ("None");
const juce::String PresetTranslator::NOTE_STR ("Note");
const juce::String PresetTranslator::PITCH_BEND_STR ("Pitch Bend");
const juce::String PresetTranslator::ROLL_STR ("Roll");
const juce::String PresetTranslator::SECONDARY_MOTION_SRC_STR ("Secondary Motion Source");
const juce::String PresetTranslator::SECONDARY_NOTE_SRC_STR ("Secondary Note Source");
const juce::String PresetTranslator::SHAKE_STR ("Shake");
const juce::String PresetTranslator::SLIDE_STR ("Slide");
const juce::String PresetTranslator::SOURCE_STR ("Source");

namespace
{
// The two bytes are written as decimal numbers after the word, so {3, 1} becomes "Modifier 3 1".
// Callers that need an output number append it as a third number.
juce::String modifierReference (const juce::uint8 (&ref)[2])
{
    return PresetTranslator::MODIFIER_STR + " " + juce::String ((int) ref[0]) + " " + juce::String ((int) ref[1]);
}

// Writes the table row by row, with ", " between columns and "; " after the last column of each
// row. The final row gets its "; " too, so the text ends in a separator.
juce::String chordTableText (const ModifierTranslationLayer& layer, bool major)
{
    juce::String text;
    for (int row = 0; row < ModifierTranslationLayer::numChordRows; ++row)
    {
        for (int column = 0; column < ModifierTranslationLayer::chordRowSize; ++column)
        {
            const auto value = major ? layer.getMajorChordValue (row, column) : layer.getMinorChordValue (row, column);
            text << (int) value << (column + 1 < ModifierTranslationLayer::chordRowSize ? ", " : "; ");
        }
    }
    return text;
}

template <typename Record>
juce::ValueTree makeDefault()
{
    Record record;
    record.wrapOrCreate (juce::ValueTree());
    return record.valueTree;
}

// Removes the first stamp found, if there is one, and appends a new one, so the fresh stamp ends
// up as the last child even when the list had none before.
void replaceStamp (juce::ValueTree& list)
{
    const auto old = list.getChildWithName (CompatibilityEntry::CompatibilityEntryId);
    if (old.isValid())
        list.removeChild (old, nullptr);
    list.appendChild (CompatibilityEntry::create (1, 0), nullptr);
}
} // namespace

// Copying a juce::ValueTree copies a handle to shared data, so every change made through this
// member is visible to the caller's tree.
PresetTranslator::PresetTranslator (const juce::ValueTree& presetTree) : preset (presetTree) {}

// The int16 range gives values from -32 to just under 32. Dividing by 1024, a power of two, is
// exact in float, so rounding happens only in "%g", which keeps six significant digits: 512 gives
// "0.5" and 32767 gives "31.999".
juce::String PresetTranslator::gainText (juce::int16 gain)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%g", (double) ((float) gain / 1024.0f));
    return buffer;
}

// Decodes the packed record, writes its fields as properties, then appends chord, metric-source
// and metric-out children in that order. Children are appended without looking for earlier ones,
// so running this twice on one modifier would duplicate them.
void PresetTranslator::translateLegacyModifierToHumanReadable (ModifierEntry& modifier)
{
    if (! modifier.valueTree.hasType (ModifierEntry::ModifierId))
        return;

    // A record that does not decode is kept as it stands: translating the
    // defaults would overwrite its bytes.
    ModifierTranslationLayer layer;
    if (! layer.decode (modifier.valueTree.getProperty (ModifierEntry::ModifierDataPropertyId).toString()))
        return;

    auto& tree = modifier.valueTree;
    // Grouping into chains later reads this chain index, so it must be stored on the modifier
    // itself.
    modifier.setValue ((int) layer.chainIndex, ModifierEntry::ChainIndexPropertyId, true);
    modifier.setValue ((int) layer.prioIndex, ModifierEntry::PrioIndexPropertyId, true);

    if (layer.modifierTypeCode == 3)
        modifier.setModifierType (MIDI_FILE_PROCESSOR_STR, true);
    else if (layer.modifierTypeCode == 2)
        modifier.setModifierType (CHORD_STR, true);
    else
        modifier.setModifierType (NONE_STR, true);

    // Only type code 2 gets a chord child, which holds both tables as text. The other types leave
    // their chord values in the packed record alone.
    if (layer.modifierTypeCode == 2)
    {
        ChordModifierParams chord;
        chord.wrapOrCreate (juce::ValueTree());
        chord.setValue (chordTableText (layer, true), ChordModifierParams::MajorChordListId, true);
        chord.setValue (chordTableText (layer, false), ChordModifierParams::MinorChordListId, true);
        tree.appendChild (chord.valueTree, nullptr);
    }

    // Code 11 names another modifier by its two reference bytes. Codes other than 9 and 11 fall
    // back to the default note source.
    if (layer.eventsInSourceCode == 9)
        modifier.setEventsInSource (SECONDARY_NOTE_SRC_STR, true);
    else if (layer.eventsInSourceCode == 11)
        modifier.setEventsInSource (modifierReference (layer.eventsInModifierRef), true);
    else
        modifier.setEventsInSource (DEFAULT_NOTE_SRC_STR, true);

    modifier.setValue (DEFAULT_STR, ModifierEntry::EventsInLengthId, true);
    modifier.setValue (gainText (layer.eventsInGain), ModifierEntry::EventsInGainId, true);
    modifier.setValue (juce::String ((int) layer.eventsOutCurve), ModifierEntry::EventsOutCurveId, true);

    for (int i = 0; i < layer.getNumMetricSourcesInUse(); ++i)
    {
        ModifierMetricSource source;
        source.wrapOrCreate (juce::ValueTree());
        // The index records the slot's position in the packed record, so the order doesn't depend
        // on where the child sits among the chord and metric-out children.
        source.setValue (i, ModifierMetricSource::IndexId, true);
        juce::String typeText;
        switch (layer.getModifierMetricSourceAbstract (i))
        {
            case ModifierTranslationLayer::mpeX:
                typeText = MPE_X_STR;
                break;
            case ModifierTranslationLayer::mpeY:
                typeText = MPE_Y_STR;
                break;
            case ModifierTranslationLayer::mpeZ:
                typeText = MPE_Z_STR;
                break;
            // A modifier output needs three numbers: the two reference bytes and the output, as in
            // "Modifier 2 0 1".
            case ModifierTranslationLayer::modifierOutput:
                typeText = modifierReference (layer.metricSourceModifierRef[i]) + " " +
                           juce::String (layer.getMetricSourceOutputNumber (i));
                break;
            // An unlisted source kind keeps its child but gets an empty type text, so the indices
            // of the children stay continuous.
            default:
                break;
        }
        source.setValue (typeText, ModifierMetricSource::TypeId, true);
        source.setValue (juce::String ((int) layer.metricSourceLength[i]), ModifierMetricSource::LengthId, true);
        source.setValue (juce::String ((int) layer.metricSourceStride[i]), ModifierMetricSource::StrideId, true);
        source.setValue (gainText (layer.metricSourceGain[i]), ModifierMetricSource::GainId, true);
        tree.appendChild (source.valueTree, nullptr);
    }

    for (int i = 0; i < layer.getNumMetricOutsInUse(); ++i)
    {
        ModifierMetricOut out;
        out.wrapOrCreate (juce::ValueTree());
        out.setValue (i, ModifierMetricOut::IndexId, true);
        out.setValue (juce::String ((int) layer.metricOutLength[i]), ModifierMetricOut::LengthId, true);
        out.setValue (juce::String ((int) layer.metricOutStride[i]), ModifierMetricOut::StrideId, true);
        out.setValue (juce::String ((int) layer.metricOutCurve[i]), ModifierMetricOut::CurveId, true);
        tree.appendChild (out.valueTree, nullptr);
    }

    // The record is written again from the decoded fields, so the packed text and the readable
    // properties come from the same values.
    modifier.setModifierData (layer.encode(), true);
}

// Note and controller seekers share the length and range properties, then split. The note branch
// returns early and leaves the packed text as it was; the controller branch goes on to set
// trigger, metric and rate and re-encodes the record.
void PresetTranslator::translateLegacySeekerToHumanReadable (const juce::ValueTree& tree)
{
    SeekerEntry seeker;
    seeker.wrap (tree);
    if (! seeker.isBound())
        return;

    // As for modifiers: a record that does not decode is left alone.
    SeekerTranslationLayer layer;
    if (! layer.decode (tree.getProperty (SeekerEntry::SeekerDataPropertyId).toString()))
        return;

    const juce::String length ((int) layer.inputLength);
    // A length of 8 is written as "Default" and any other as its number. This value lasts only for
    // note seekers, since the controller branch below sets its own length.
    seeker.setLength (length.equalsIgnoreCase (EIGHT_STR) ? DEFAULT_STR : length, true);
    // This is integer division, so the text is -1, 0 or 1: 32767 gives "1", 16384 gives "0" and
    // -32768 gives "-1". The output limits below are written unscaled.
    seeker.setValue (juce::String ((int) layer.inMin / 32767), SeekerEntry::SeekerInMinId, true);
    seeker.setValue (juce::String ((int) layer.inMax / 32767), SeekerEntry::SeekerInMaxId, true);
    seeker.setValue (juce::String ((int) layer.outMin), SeekerEntry::SeekerOutMinId, true);
    seeker.setValue (juce::String ((int) layer.outMax), SeekerEntry::SeekerOutMaxId, true);

    if (layer.seekerTypeCode == SeekerTranslationLayer::noteSeekerType)
    {
        seeker.setSeekerType (NOTE_STR, true);
        // In a note seeker the source code names where events come from. The same number means
        // something else in a controller seeker: 9 is the secondary note source here but MPE Y in
        // the switch further down.
        if (layer.sourceCode == 9)
            seeker.setEventSource (SECONDARY_NOTE_SRC_STR, true);
        else if (layer.sourceCode == 10)
            seeker.setEventSource (SHAKE_STR, true);
        else if (layer.sourceCode == 11)
            seeker.setEventSource (modifierReference (layer.modifierRef), true);
        else
            seeker.setEventSource (DEFAULT_NOTE_SRC_STR, true);
        seeker.setValue (juce::String ((int) layer.noteOffsetOrController), SeekerEntry::SeekerNoteOffsetId, true);
        return;
    }

    seeker.setSeekerType (CONTROLLER_STR, true);
    const int controller = layer.noteOffsetOrController;
    // Controller numbers 128 and 129 lie above the MIDI controller range of 0 to 127 and stand for
    // pitch bend and aftertouch. Other values are written as plain numbers.
    seeker.setController (controller == SeekerTranslationLayer::pitchBendController    ? PITCH_BEND_STR
                          : controller == SeekerTranslationLayer::aftertouchController ? AFTERTOUCH_STR
                                                                                       : juce::String (controller),
                          true);

    // Secondary note and shake triggers take length "1", the default note source takes "8". Both
    // branches replace the length derived from the record above.
    if (layer.triggerSourceCode == 9 || layer.triggerSourceCode == 10)
    {
        seeker.setTriggerSource (layer.triggerSourceCode == 9 ? SECONDARY_NOTE_SRC_STR : SHAKE_STR, true);
        seeker.setLength ("1", true);
    }
    else
    {
        seeker.setTriggerSource (DEFAULT_NOTE_SRC_STR, true);
        seeker.setLength (EIGHT_STR, true);
    }

    // This has to follow the trigger source block, because the "Always" case replaces the source
    // with "None". With rule code 0 and source code 9, the result is rule "Always", source "None"
    // and length "1".
    if (layer.triggerRuleCode == 1)
        seeker.setTriggerRule (ANY_STR, true);
    else if (layer.triggerRuleCode == 3)
        seeker.setTriggerRule (SOURCE_STR, true);
    else
    {
        seeker.setTriggerRule (ALWAYS_STR, true);
        seeker.setTriggerSource (NONE_STR, true);
    }

    // Metrics from the motion source force the length to "1", replacing whatever the trigger block
    // chose, so the metric switch must run after it.
    const auto motion = [&seeker] (const juce::String& selection)
    {
        seeker.setMetricSensor (DEFAULT_MOTION_SRC_STR, true);
        seeker.setMetricSelection (selection, true);
        seeker.setLength ("1", true);
    };
    // Here the source code selects sensor and metric together. Codes 33, 42, 43 to 46 and unlisted
    // ones set a selection only and leave the sensor property untouched. The cases match
    // getMetricSensor and getMetricSelection in SeekerTranslationLayer, so a new code has to be
    // added in both places.
    switch (layer.sourceCode)
    {
        case 1:
            seeker.setMetricSensor (DEFAULT_NOTE_SRC_STR, true);
            seeker.setMetricSelection (MPE_Z_STR, true);
            break;
        case 9:
            seeker.setMetricSensor (DEFAULT_NOTE_SRC_STR, true);
            seeker.setMetricSelection (MPE_Y_STR, true);
            break;
        case 25:
            seeker.setMetricSensor (DEFAULT_NOTE_SRC_STR, true);
            seeker.setMetricSelection (MPE_X_STR, true);
            break;
        case 35:
            motion (MPE_Z_STR);
            break;
        case 38:
            motion (MPE_Y_STR);
            break;
        case 40:
            motion (MPE_X_STR);
            break;
        case 41:
            motion (SHAKE_STR);
            break;
        case 33:
            seeker.setMetricSelection (ROLL_STR, true);
            break;
        case 42:
            seeker.setMetricSelection (SLIDE_STR, true);
            break;
        case 43:
        case 44:
        case 45:
        case 46:
            // Codes 43 to 46 map to outputs 0 to 3. Code 44 with reference {2, 0} gives "Modifier
            // 2 0 1".
            seeker.setMetricSelection (
                modifierReference (layer.modifierRef) + " " + juce::String (layer.getModifierOutputNumber()), true);
            break;
        default:
            seeker.setMetricSelection (MPE_Z_STR, true);
            break;
    }

    seeker.setValue (juce::String ((int) layer.maxRate), SeekerEntry::SeekerMaxRateId, true);
    // Re-encoding pads a short record to full length and turns nonzero flag bytes into 1, so the
    // text can differ from what was read.
    seeker.setSeekerData (layer.encode(), true);
}

void PresetTranslator::translateLegacySeekersToHumanReadable (SeekerList& seekers)
{
    seekers.forEachSeeker (
        [] (juce::ValueTree seeker)
        {
            translateLegacySeekerToHumanReadable (seeker);
            return true;
        });
}

// Groups the children by chain index, empties the list, then moves each group under a new chain
// node. Within a chain the members keep their list order. An empty list gives an empty result.
std::vector<juce::ValueTree> PresetTranslator::convertModifierListToModifierChains (ModifierList& modifiers)
{
    // A std::map iterates in key order, which is what makes the chains come out ascending.
    std::map<int, std::vector<juce::ValueTree>> groups;
    modifiers.forEachModifier (
        [&groups] (juce::ValueTree child)
        {
            // A missing property converts to 0, so a child without a chain index, such as a
            // modifier whose record did not decode, joins chain 0.
            if (child.isValid())
                groups[(int) child.getProperty (ModifierEntry::ChainIndexPropertyId)].push_back (child);
            return true;
        });

    auto& list = modifiers.valueTree;
    // A tree node can have only one parent, so the children must leave the list before they are
    // appended to a chain. The handles in groups keep them alive meanwhile. Going backwards keeps
    // the remaining indices valid.
    for (int i = list.getNumChildren(); --i >= 0;)
        list.removeChild (i, nullptr);

    std::vector<juce::ValueTree> chains;
    for (const auto& [chainIndex, members] : groups)
    {
        ModifierChain chain;
        chain.wrapOrCreate (juce::ValueTree());
        chain.setValue (chainIndex, ModifierChain::ChainIndexPropertyId, true);
        for (const auto& member : members)
            chain.valueTree.appendChild (member, nullptr);
        chains.push_back (chain.valueTree);
    }
    return chains;
}

// Either list may be absent, and its step is then skipped. Modifiers must all be translated before
// the regrouping, which leaves the old list empty and ready for removal.
juce::ValueTree PresetTranslator::convertLegacyToHumanReadable()
{
    SeekerList seekers;
    seekers.wrap (preset);
    if (seekers.isBound())
    {
        translateLegacySeekersToHumanReadable (seekers);
        replaceStamp (seekers.valueTree);
    }

    ModifierList modifiers;
    modifiers.wrap (preset);
    if (modifiers.isBound())
    {
        modifiers.forEachModifier (
            [] (juce::ValueTree child)
            {
                // wrap would bind a modifier nested inside another kind of child.
                if (! child.hasType (ModifierEntry::ModifierId))
                    return true;
                ModifierEntry modifier;
                modifier.wrap (child);
                translateLegacyModifierToHumanReadable (modifier);
                return true;
            });

        for (auto chain : convertModifierListToModifierChains (modifiers))
        {
            // A chain is restamped only if a stamp came along with its members. Replacing it also
            // moves the stamp behind the modifiers.
            if (chain.getChildWithName (CompatibilityEntry::CompatibilityEntryId).isValid())
                replaceStamp (chain);
            preset.appendChild (chain, nullptr);
        }
        preset.removeChild (modifiers.valueTree, nullptr);
    }
    return preset;
}
