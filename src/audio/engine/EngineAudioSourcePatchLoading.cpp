// Patch loading of EngineAudioSource: a preset's "SoundPreset" tree into the
// engine's byte blocks and the part's sample set.

#include "audio/engine/EngineAudioSource.h"

#include "audio/engine/EngineParameterTables.h"
#include "audio/engine/EnginePatchDefaults.h"
#include "audio/sampling/SampleSetText.h"

#include <algorithm>

namespace
{
// The tree and property names are built once, before any load, so the lookups below compare
// ready-made identifiers instead of creating them from text on each call.
const juce::Identifier soundPresetId ("SoundPreset");
const juce::Identifier synthPatchId ("SynthPatch");
const juce::Identifier kitPatchId ("KitPatch");
const juce::Identifier mixPatchId ("MixPatch");
const juce::Identifier sampleSetId ("SampleSet");
const juce::Identifier compatibilityId ("Compatibility");
const juce::Identifier indexId ("index");
const juce::Identifier midiNoteId ("midiNote");
const juce::Identifier priorityId ("priority");
const juce::Identifier nameId ("name");

// Goes through the value's text, so a property held as a number and one held as a string are
// parsed the same way. The 64-bit result lets a caller test a range before narrowing it.
int64_t leadingInteger (const juce::var& value)
{
    return leadingDecimalInteger (value.toString());
}

// A missing property gives 0, not the byte already in the block. The cast keeps the low eight
// bits: -14 is held as 242 and becomes -14 again where the caller casts it to int8_t, as the pan
// fields do.
uint8_t byteOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    return tree.hasProperty (id) ? (uint8_t) leadingInteger (tree[id]) : 0;
}

// The numbers sit in a Compatibility child of the patch, not on the patch itself. Without that
// child JUCE gives an invalid tree and a void value, so the parser receives empty text.
int compatibilityValue (const juce::ValueTree& patch, const char* name)
{
    return (int) leadingInteger (patch.getChildWithName (compatibilityId)[juce::Identifier (name)]);
}

/** Writes the non-reserved rows of a table from a tree into a block. */
void readTable (const PatchParameterTable& table, const juce::ValueTree& tree, uint8_t* block)
{
    // Row number and byte position are the same. A reserved row leaves its byte as the caller
    // filled it, while a named row that the tree lacks is set to 0.
    for (int i = 0; i < table.numRows; ++i)
        if (! table[i].isReserved())
            block[i] = byteOf (tree, juce::Identifier (table[i].id));
}
} // namespace

// Accepts versions up to the engine's own, compared major first: at 1.12, a patch of 1.12 passes,
// 1.13 and 2.0 are refused, and 0.40 passes whatever its minor. The three loaders call this before
// they store a block, so a refused patch leaves the old bytes in place.
bool EngineAudioSource::checkCompatibility (juce::ValueTree patch)
{
    if (patch.hasType (kitPatchId))
    {
        if (compatibilityValue (patch, "numDrums") > 5 || compatibilityValue (patch, "numCymbals") > 3 ||
            compatibilityValue (patch, "numShakers") > 1 || compatibilityValue (patch, "numSampleDrums") > 16)
            return false;
    }
    const int major = compatibilityValue (patch, "audioEngineMajor");
    const int minor = compatibilityValue (patch, "audioEngineMinor");
    if (major > engineVersionMajor)
        return false;
    if (major < engineVersionMajor)
        return true;
    return minor <= engineVersionMinor;
}

// Parts 0 to 2 are synths, 3 is the kit and 4 the mixer; another part number or tree type returns
// without a report. A loader that returns false ends the load before the sample set and the name
// are touched.
void EngineAudioSource::readPatchValueTree (int part, juce::ValueTree tree, juce::String samplePath)
{
    if (! tree.hasType (soundPresetId) || part < 0 || part > 4)
        return;
    const bool loaded = part <= 2 ? loadSynth (part, tree) : (part == 3 ? loadKit (tree) : loadMixer (tree));
    if (! loaded)
        return;
    // There are four sample-set managers, for parts 0 to 3, so the mixer must not get here.
    if (part <= 3)
        loadSampleSet (part, tree, samplePath);
    engineState.setProperty ("part" + juce::String (part) + "name", tree[nameId], nullptr);
    // Comes after the loader has stored the block, because the rendering thread copies the block
    // when it takes the bit. Part 3 gives 1 << 3 = 8.
    markForUpdate ((uint16_t) (1 << part));
    updatePluginParametersFromPatch (part);
}

bool EngineAudioSource::loadSynth (int part, const juce::ValueTree& sound)
{
    const auto patch = sound.getChildWithName (synthPatchId);
    const juce::String prefix = "part" + juce::String (part);
    if (! patch.isValid())
    {
        report (prefix + ": ValueTree does not contain valid SynthPatch");
        return false;
    }
    if (! checkCompatibility (patch))
    {
        report (prefix + ": SynthPatch not compatible");
        return false;
    }
    SynthPatch block;
    // Starts from the part's current bytes, so that reserved rows, which readTable passes over,
    // survive when the whole block is stored back.
    for (int i = 0; i < SynthPatch::size; ++i)
        block[i] = readPatchByte (part, i);
    readTable (synth_voice_parameters, patch, block.bytes);
    storeBlock (part, block.bytes, SynthPatch::size);
    return true;
}

bool EngineAudioSource::loadKit (const juce::ValueTree& sound)
{
    const auto patch = sound.getChildWithName (kitPatchId);
    if (! patch.isValid())
    {
        report ("part3: ValueTree does not contain valid KitPatch");
        return false;
    }
    if (! checkCompatibility (patch))
    {
        report ("part3: KitPatch not compatible");
        return false;
    }
    KitPatch kit;
    // The kit in use is the starting point, so a voice the preset does not mention keeps its
    // sound; the notes and priorities of all slots are reset just below.
    for (int i = 0; i < (int) sizeof (KitPatch); ++i)
        kit.bytes()[i] = readPatchByte (3, i);
    std::copy (std::begin (EnginePatchDefaults::defaultMidiNotes), std::end (EnginePatchDefaults::defaultMidiNotes),
               kit.midiNotes);
    // 255 marks a slot whose priority has not been stated; the ranking after the loop gives it a
    // place.
    std::fill (std::begin (kit.priorities), std::end (kit.priorities), (uint8_t) 255);
    int maxPriority = 0;

    const juce::Identifier drumId ("DrumPatch"), cymbalId ("CymbalPatch"), shakerId ("ShakerPatch"),
        sampleDrumId ("SampleDrumPatch");
    auto drumMix = [] (DrumMix& m, const juce::ValueTree& c)
    {
        m.level = byteOf (c, "level");
        m.pan = (int8_t) byteOf (c, "pan");
        m.tailLevel = byteOf (c, "tailLevel");
        m.tailDelay = byteOf (c, "tailDelay");
        m.tailDecay = byteOf (c, "tailDecay");
        m.fx = byteOf (c, "fx");
    };
    auto cymbalMix = [] (CymbalMix& m, const juce::ValueTree& c)
    {
        m.level = byteOf (c, "level");
        m.pan = (int8_t) byteOf (c, "pan");
        m.fx = byteOf (c, "fx");
    };
    for (const auto& child : patch)
    {
        int slot = -1;
        const int64_t index = leadingInteger (child[indexId]);
        const bool isDrum = child.hasType (drumId), isCymbal = child.hasType (cymbalId);
        const bool isShaker = child.hasType (shakerId), isSampleDrum = child.hasType (sampleDrumId);
        if (! isDrum && ! isCymbal && ! isShaker && ! isSampleDrum)
            continue;
        if (isShaker)
        {
            readTable (shaker_voice_parameters, child, kit.shaker.bytes);
            cymbalMix (kit.shakerMix, child);
            slot = KitPatch::shakerSlot;
        }
        else
        {
            // The range is tested in 64 bits before narrowing: 4294967297 would otherwise shrink
            // to 1 and overwrite a valid voice. -1 relies on the kit's lookups answering null,
            // which sends the child to the report below.
            const int i = (index >= 0 && index < 16) ? (int) index : -1;
            DrumVoicePatch* drum = isDrum ? kit.drum (i) : nullptr;
            CymbalVoicePatch* cymbal = isCymbal ? kit.cymbal (i) : nullptr;
            SampleDrumVoicePatch* sampleDrum = isSampleDrum ? kit.sampleDrum (i) : nullptr;
            if (drum == nullptr && cymbal == nullptr && sampleDrum == nullptr)
            {
                // The block has no room for it: skip it rather than write past the kit.
                report ("part3: " + child.getType().toString() + " index " + juce::String (index) + " is out of range");
                continue;
            }
            if (drum != nullptr)
            {
                readTable (drum_voice_parameters, child, drum->bytes);
                drumMix (kit.drumMixes[i], child);
                // "note" is written even when absent, as 0, whereas "midiNote" further down
                // replaces the slot's default only when the child has it.
                kit.drumNotes[i] = byteOf (child, "note");
                slot = i;
            }
            else if (cymbal != nullptr)
            {
                readTable (cymbal_voice_parameters, child, cymbal->bytes);
                cymbalMix (kit.cymbalMixes[i], child);
                slot = KitPatch::firstCymbalSlot + i;
            }
            else
            {
                readTable (drum_sample_voice_parameters, child, sampleDrum->bytes);
                drumMix (kit.sampleDrumMixes[i], child);
                kit.sampleDrumNotes[i] = byteOf (child, "note");
                slot = KitPatch::firstSampleDrumSlot + i;
            }
        }
        if (child.hasProperty (midiNoteId))
            kit.midiNotes[slot] = byteOf (child, midiNoteId);
        if (child.hasProperty (priorityId))
        {
            kit.priorities[slot] = byteOf (child, priorityId);
            maxPriority = std::max (maxPriority, (int) kit.priorities[slot]);
        }
    }

    // Slots without a stated priority move to one past the highest stated: with 7 as the highest
    // they become 8. 254 is the last value for which adding one still fits a byte.
    if (maxPriority <= 254)
        for (auto& p : kit.priorities)
            if (p > maxPriority)
                p = (uint8_t) (maxPriority + 1);
    int order[KitPatch::numSlots];
    for (int i = 0; i < KitPatch::numSlots; ++i)
        order[i] = i;
    // The sort must be stable, so that slots of equal priority keep their slot order.
    std::stable_sort (std::begin (order), std::end (order),
                      [&kit] (int a, int b) { return kit.priorities[a] < kit.priorities[b]; });
    // Turns the sorted list round, from slot at each place to place of each slot. Priorities 5, 5,
    // 2 sort to slots 2, 0, 1 and are stored as places 1, 2, 0, so the kit ends up with each place
    // used exactly once.
    uint8_t places[KitPatch::numSlots];
    for (int place = 0; place < KitPatch::numSlots; ++place)
        places[order[place]] = (uint8_t) place;
    std::copy (std::begin (places), std::end (places), kit.priorities);

    storeBlock (3, kit.bytes(), (int) sizeof (KitPatch));
    return true;
}

bool EngineAudioSource::loadMixer (const juce::ValueTree& sound)
{
    const auto patch = sound.getChildWithName (mixPatchId);
    if (! patch.isValid())
    {
        report ("mixer: ValueTree does not contain valid MixPatch");
        return false;
    }
    if (! checkCompatibility (patch))
    {
        report ("mixer: MixPatch not compatible");
        return false;
    }
    // Unlike the synth and kit loaders this starts from the defaults, so a row the preset leaves
    // out does not keep the previous preset's value.
    MixerPatch block = EnginePatchDefaults::defaultMixerParams;
    const auto compatibility = patch.getChildWithName (compatibilityId);
    // A patch without version data counts as 1.0, which makes it eligible for the level rule
    // below.
    const int major = compatibility.isValid() ? compatibilityValue (patch, "audioEngineMajor") : 1;
    const int minor = compatibility.isValid() ? compatibilityValue (patch, "audioEngineMinor") : 0;
    for (int i = 0; i < mixer_parameters.numRows; ++i)
    {
        const auto& row = mixer_parameters[i];
        // The placeholder keeps a reserved row's id from being turned into an Identifier; the next
        // test skips the row.
        const juce::Identifier id (row.isReserved() ? "-" : row.id);
        if (row.isReserved() || ! patch.hasProperty (id))
            continue;
        // Kept in 64 bits for the comparison, so that 300 meets the row's limits as 300 and not as
        // 44.
        const int64_t v = leadingInteger (patch[id]);
        if (v > row.max || v < row.min)
        {
            storeBlock (4, block.bytes, MixerPatch::size);
            report ("mixer: invalid MixPatch data");
            return false;
        }
        block[i] = (uint8_t) v;
    }
    // A 1.0 patch with both levels at 0 gets 100 and 149, the values of defaultMixerParams. If
    // just one of them is 0, or the patch is 1.1, the levels stay as read.
    if (major == 1 && minor == 0 && block[MixerParam::delayLevel] == 0 && block[MixerParam::reverbLevel] == 0)
    {
        block[MixerParam::delayLevel] = 100;
        block[MixerParam::reverbLevel] = 149;
    }
    storeBlock (4, block.bytes, MixerPatch::size);
    return true;
}

void EngineAudioSource::loadSampleSet (int part, const juce::ValueTree& sound, const juce::String& samplePath)
{
    SampleSetManager& manager = *sampleSetManagers[part];
    // Cleared before any check, so a preset without a sample set, or with an unusable folder,
    // leaves the part with none rather than with the previous one.
    manager.clearSampleSet();
    const auto presetSet = sound.getChildWithName (sampleSetId);
    if (! presetSet.isValid())
        return;
    auto managerReport = [&manager] (const juce::String& text)
    {
        if (manager.onMessage)
            manager.onMessage (text);
    };
    if (manager.sampleSetHasCustomSamples (presetSet))
    {
        // A relative path becomes an empty File, which does not exist, and so ends in the report
        // below.
        const juce::File folder = juce::File::isAbsolutePath (samplePath) ? juce::File (samplePath) : juce::File();
        if (samplePath.isEmpty() || ! folder.exists())
        {
            managerReport (manager.sampleSetNodeId.toString() + " path does not exist: " + samplePath);
            return;
        }
        if (! folder.isDirectory())
        {
            managerReport (manager.sampleSetNodeId.toString() + " path is not a directory: " + samplePath);
            return;
        }
    }
    auto target = manager.sampleSetNode.getChildWithName (sampleSetId);
    // The existing node is emptied and reused. Removing from the last child down keeps the
    // remaining indices valid.
    if (target.isValid())
        for (int i = target.getNumChildren(); --i >= 0;)
            target.removeChild (i, nullptr);
    else
    {
        target = manager.makeDefaultSampleSet();
        manager.sampleSetNode.appendChild (target, nullptr);
    }
    target.copyPropertiesFrom (presetSet, nullptr);
    // Must follow copyPropertiesFrom, which replaces all properties of the target and would drop
    // the folder.
    target.setProperty (manager.localDirectoryId, samplePath, nullptr);
    // Reset before the appends and compared right after them, so the manager has to count its
    // samples while the children are being added.
    manager.loadedSampleCount = 0;
    int sounds = 0;
    for (const auto& child : presetSet)
    {
        // A ValueTree node can have only one parent, so the preset keeps its child and the target
        // gets a copy.
        target.appendChild (child.createCopy(), nullptr);
        sounds += child.hasType (manager.sampledSoundId) ? 1 : 0;
    }
    if (manager.loadedSampleCount != sounds)
        managerReport (manager.sampleSetNodeId.toString() + " loaded " + juce::String (manager.loadedSampleCount) +
                       " of " + juce::String (sounds) + " samples");
}
