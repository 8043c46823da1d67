/*
 * Builds a song as a value tree with a tempo, a tuning and one child for each of Drums, Bass,
 * Chords and Lead, and reads the parts' preset UUIDs back out of it. Defaults go into a detached
 * tree first; binding to an existing tree comes after and may leave those defaults in place. The
 * preset lookups go through getMode, which answers with a detached part when the song lacks one.
 */
#include "content/library/SongEntry.h"

#include "content/records/TuningEntry.h"
#include "device/state/LumoLoopData.h"
#include "foundation/FileNames.h"

#include <cmath>

const juce::Identifier SongEntry::SongEntryId ("SongEntry");
const juce::Identifier SongEntry::ModeId ("Mode");
const juce::Identifier SongEntry::PresetRefId ("PresetRef");
const juce::Identifier SongEntry::tempoId ("tempo");
const juce::Identifier SongEntry::quantizationModeId ("quantizationMode");
const juce::Identifier SongEntry::volumeId ("volume");
const juce::Identifier SongEntry::fileNameId ("fileName");
const juce::Identifier SongEntry::fileHashId ("fileHash");
const juce::String SongEntry::fileExtension (".nuvrasong");

SongEntry::PresetRef::PresetRef() : ValueTreeWrapper (PresetRefId) {}

SongEntry::Mode::Mode (LumoMode::ModeId part) : ValueTreeWrapper (ModeId)
{
    valueTree = juce::ValueTree (ModeId);
    // Row 0 of the table stands for no part, so a part's row is one above its number; a number
    // outside the table gets row 0 too.
    const int row = part + 1;
    setValue (juce::String (LumoMode::modeData[row < LumoMode::numModes && row >= 0 ? row : 0].name),
              MediaEntry::nameId, true);
    setValue (0, quantizationModeId, true);
    setValue (0, volumeId, true);

    LumoLoopData loop;
    loop.wrapOrCreate (valueTree);

    PresetRef ref;
    ref.wrapOrCreate (valueTree);
    ref.setValue (TRANS ("New Song"), MediaEntry::nameId, true);
    ref.setValue (juce::String(), fileNameId, true);
}

SongEntry::Mode::Mode (const juce::ValueTree& tree) : ValueTreeWrapper (ModeId)
{
    // Only the binding is observable: the default part is not built first.
    wrapOrCreate (tree);
}

SongEntry::SongEntry() : MediaEntry (SongEntryId, Unfilled {})
{
    valueTree = juce::ValueTree (SongEntryId);
    setValue (TRANS ("New Song"), MediaEntry::nameId, true);
    setValue (120.0f, tempoId, true);

    TuningEntry tuning;
    tuning.wrapOrCreate (valueTree);

    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
    {
        Mode mode ((LumoMode::ModeId) part);
        valueTree.appendChild (mode.valueTree, nullptr);
    }
}

SongEntry::SongEntry (const juce::ValueTree& tree) : SongEntry()
{
    wrap (tree);
}

juce::ValueTree SongEntry::getMode (LumoMode::ModeId part) const
{
    for (const auto& child : valueTree)
        if (child.hasType (ModeId) && LumoMode::getModeId (child.getProperty (MediaEntry::nameId).toString()) == part)
            return child;
    // Being detached, it takes no written value into the song. Its preset reference has an empty
    // file name, so getPresetUUID can read on without a check.
    return Mode (LumoMode::Invalid).valueTree;
}

juce::Uuid SongEntry::getPresetUUID (LumoMode::ModeId part) const
{
    const auto ref = getMode (part).getChildWithName (PresetRefId);
    return getUUIDFromFileName (ref.getProperty (fileNameId).toString());
}

// A part without a preset keeps its place with a null UUID, so the index in the list gives the
// part, counted from Drums.
std::vector<juce::Uuid> SongEntry::getPresetUUIDs() const
{
    std::vector<juce::Uuid> uuids;
    for (int part = LumoMode::Drums; part <= LumoMode::Lead; ++part)
        uuids.push_back (getPresetUUID ((LumoMode::ModeId) part));
    return uuids;
}

void SongEntry::keepTempoInRange()
{
    if (! valueTree.hasProperty (tempoId))
        return;
    const auto tempo = (double) valueTree.getProperty (tempoId);
    // 500 becomes 208 and 10 becomes 40, while -5, infinity or text that reads as 0 becomes 120.
    const auto kept =
        std::isfinite (tempo) && tempo > 0.0 ? juce::jlimit (lowestTempo, highestTempo, tempo) : defaultTempo;
    // NaN compares unequal even to itself, so it is replaced as well. A tempo in range is not
    // written back, so one held as text stays text.
    if (kept != tempo)
        valueTree.setProperty (tempoId, kept, nullptr);
}
