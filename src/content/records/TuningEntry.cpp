/*
 * Keeps a tuning's note list in step with its octave, key and intervals. For tonal tunings the
 * link runs both ways: changing key or intervals rebuilds the notes through updateMidiNotes, and
 * setting notes derives the other three in setMidiNotes. Percussion tunings hold just a note list.
 * getTransposedTuning combines a preset's octave with a song's key and scale.
 */
#include "content/records/TuningEntry.h"

#include "content/records/DecimalText.h"
#include "content/records/MusicalNotes.h"
#include "content/records/TuningLibrary.h"
#include "foundation/ValueTreeHelpers.h"

namespace
{
const juce::String majorScale { "P1, M2, M3, P4, P5, M6, M7, P8" };
const juce::String defaultDrum { "36, 38, 42, 49, 43, 45, 70, 51" };
const juce::String defaultTonalNotes { "55, 57, 59, 60, 62, 64, 66, 67" };

// The preferred name of a distance above the first note. Notes below the first
// one cannot be named above it; they are named by the one interval below the
// root the table knows.
juce::String nameOfDistance (int distance)
{
    // Distances up to 12 are looked up directly. Larger ones are reduced to 1 to 12 and each
    // octave removed adds 7 to the number: 16 reduces to 4 with 7 extra, so M3 becomes M10, and 36
    // reduces to 12 with 14 extra, so P8 becomes P22.
    int extra = 0;
    int reduced = distance;
    if (distance >= 13)
    {
        const int octaves = (distance - juce::jmin (distance, 24) + 11) / 12;
        extra = 7 * octaves + 7;
        reduced = distance - 12 * octaves - 12;
    }
    else if (distance < -1)
    {
        reduced = -1;
    }

    // The first row with a matching distance wins, so the table's order decides the preferred
    // name. A name is one quality letter followed by a number.
    for (const auto& row : MusicalNotes::Interval::getValidIntervals())
        if (row.second == reduced)
            return row.first.substring (0, 1) + juce::String (row.first.substring (1).getIntValue() + extra);

    return {};
}
} // namespace

TuningEntry::TuningEntry() : ValueTreeWrapper (TuningId) {}

juce::String TuningEntry::getText (const juce::Identifier& id) const
{
    return valueTree.getProperty (id).toString();
}

void TuningEntry::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // A tree listener also hears about changes in child nodes, which must not trigger this entry's
    // callbacks.
    if (changed.getType() != TuningId)
        return;

    if (id == NamePropertyId)
    {
        if (onName)
            onName (getText (id));
    }
    else if (id == TypePropertyId)
    {
        if (onType)
            onType (getText (id));
    }
    else if (id == TuningPropertyId)
    {
        if (onTuning)
            onTuning (getText (id));
    }
    else if (id == KeyPropertyId)
    {
        if (onKey)
            onKey (getKey());
    }
    else if (id == IntervalsPropertyId)
    {
        if (onIntervals)
            onIntervals (getText (id));
    }
}

void TuningEntry::initValueTree()
{
    // While no type is set, updateMidiNotes returns at once, so these calls only store values. The
    // last line fills in the notes, and since the type is tonal by then, it derives octave, key
    // and intervals from them again.
    setKey ("C", true);
    setValue (juce::String ("Major"), NamePropertyId, true);
    setScaleIntervals (majorScale, true);
    setValue (2, OctavePropertyId, true);
    updateMidiNotes (true);
    setValue (RetainNotesString, TranspositionTypePropertyId, true);
    setType (TonalTypeString, true);
    setMidiNotes (defaultTonalNotes, true);
}

void TuningEntry::setKey (const juce::String& key, bool)
{
    setValue (key, KeyPropertyId, true);
    updateMidiNotes (true);
}

void TuningEntry::setScaleIntervals (const juce::String& intervals, bool)
{
    setValue (intervals, IntervalsPropertyId, true);
    updateMidiNotes (true);
}

void TuningEntry::setName (const juce::String& name, bool)
{
    setValue (name, NamePropertyId, true);
}

void TuningEntry::setType (const juce::String& type, bool)
{
    if (type != PercussionTypeString && type != TonalTypeString)
        return;

    setValue (type, TypePropertyId, true);

    // Existing notes are kept when switching to percussion; the drum set only fills an empty
    // tuning.
    if (getText (TypePropertyId) == PercussionTypeString && getText (TuningPropertyId).isEmpty())
        setMidiNotes (defaultDrum, true);
}

// Checks the whole list before writing anything, so a note outside 0 to 127 or a wrong count
// leaves the entry unchanged.
void TuningEntry::setMidiNotes (const juce::String& notes, bool notify)
{
    if (! isBound())
        return;

    juce::Array<int> values;
    for (const auto& token : MusicalNotes::splitList (notes, ", "))
    {
        const auto value = DecimalText::readLeadingInt (token);
        if (value < 0 || value > 127)
            return;
        values.add (value);
    }

    if (values.size() != numNotes)
        return;

    setValue (notes, TuningPropertyId, notify);

    if (getText (TypePropertyId) != TonalTypeString)
        return;

    const auto first = values.getFirst();
    // These values are stored with setValue rather than setKey or setScaleIntervals, which would
    // call updateMidiNotes and come back here without end. For a first note of 55, the octave is
    // 55 / 12 - 2 = 2 and the key is entry 7 of the note table.
    setValue (first / 12 - 2, OctavePropertyId, false);
    setValue (MusicalNotes::getNotes()[first % 12], KeyPropertyId, false);

    juce::StringArray names;
    for (auto note : values)
        names.add (nameOfDistance (note - first));
    setValue (names.joinIntoString (", "), IntervalsPropertyId, false);
}

void TuningEntry::updateMidiNotes (bool)
{
    if (getText (TypePropertyId) != TonalTypeString)
        return;

    // All three inputs are needed to build a scale; if one is missing or empty, the present notes
    // stay.
    for (const auto& id : { OctavePropertyId, KeyPropertyId, IntervalsPropertyId })
        if (! valueTree.hasProperty (id) || getText (id).isEmpty())
            return;

    const MusicalNotes::MidiScale scale ((int) valueTree.getProperty (OctavePropertyId), getKey(),
                                         getText (IntervalsPropertyId));
    setMidiNotes (scale.toString(), true);
}

void TuningEntry::setRootNote (int index, bool)
{
    // The remainder keeps the sign of the index: 14 gives 2, while -1 gives -1 and so an empty
    // key, which stops updateMidiNotes from rebuilding the notes.
    const auto k = index % 12;
    setKey (k >= 0 ? MusicalNotes::getNotes()[k] : juce::String(), true);
}

// Changes the name only; intervals and notes stay as they are.
void TuningEntry::setScaleIndex (juce::int8 index)
{
    setValue (juce::String (index == 1 ? "Natural Minor" : "Major"), NamePropertyId, true);
}

int TuningEntry::getScaleIndex() const
{
    // Any name containing "Major" counts as 0, "Major Pentatonic" included; all others, even an
    // empty one, count as 1.
    return getText (NamePropertyId).contains ("Major") ? 0 : 1;
}

juce::String TuningEntry::getKey() const
{
    return getText (KeyPropertyId);
}

juce::ValueTree TuningEntry::create (const juce::String& type)
{
    TuningEntry entry;
    entry.wrapOrCreate (juce::ValueTree());
    entry.setType (type, true);
    // A new entry starts with the tonal notes, so setType finds the tuning filled and does not put
    // in the drum set itself.
    if (type == PercussionTypeString)
        entry.setMidiNotes (defaultDrum, true);
    return entry.valueTree;
}

// A tonal preset with a valid song tuning gets a computed scale, and the preset is not changed.
// Otherwise the preset's own notes are returned.
juce::String TuningEntry::getTransposedTuning (juce::ValueTree presetTuning, juce::ValueTree songTuning,
                                               juce::ValueTree tuningLibrary)
{
    TuningEntry preset;
    preset.wrap (presetTuning);

    if (songTuning.isValid() && preset.getText (TypePropertyId) == TonalTypeString)
    {
        TuningEntry song;
        song.wrap (songTuning);
        auto intervals = song.getText (IntervalsPropertyId);
        const auto songName = song.getText (NamePropertyId);

        // A pentatonic preset keeps its character by taking the matching pentatonic intervals from
        // the library: the one passed in, else one found from the preset's root, else from the
        // song's. With no library, the song's own intervals are used.
        if (preset.getText (NamePropertyId).contains ("Pentatonic") && ! songName.contains ("Pentatonic"))
        {
            auto library = tuningLibrary;
            if (! library.isValid())
                library = ValueTreeHelpers::getTypeFromRoot (presetTuning, TuningLibrary::TuningLibraryId);
            if (! library.isValid())
                library = ValueTreeHelpers::getTypeFromRoot (songTuning, TuningLibrary::TuningLibraryId);

            if (library.isValid())
            {
                TuningLibrary lookup;
                lookup.wrap (library);
                const auto entry =
                    lookup.getTuningEntry (TuningLibrary::TonalCategoryString,
                                           songName.contains ("Major") ? "Major Pentatonic" : "Minor Pentatonic");
                intervals = entry.getProperty (IntervalsPropertyId).toString();
            }
        }

        const MusicalNotes::MidiScale scale ((int) preset.valueTree.getProperty (OctavePropertyId), song.getKey(),
                                             intervals);
        return scale.toString();
    }

    // Fills in missing notes on the preset's tree itself. This works only for tonal entries, so a
    // percussion preset without notes returns an empty text.
    if (preset.getText (TuningPropertyId).isEmpty())
        preset.updateMidiNotes (true);
    return preset.getText (TuningPropertyId);
}
