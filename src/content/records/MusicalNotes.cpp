/*
 * Turns note and interval names into semitones, and scales into lists of MIDI notes. MidiScale
 * looks up its key with getNote, cuts the interval text with splitList and builds an Interval from
 * each piece; toString then adds the semitones to the root and octave. An Interval splits its name
 * into quality and number, reduces a compound number to a simple one and finds its size in a
 * table. The tables are function-local statics, built at first use and constant afterwards.
 */
#include "content/records/MusicalNotes.h"

#include "content/records/DecimalText.h"

#include <limits>

const juce::Array<juce::String>& MusicalNotes::getNotes()
{
    static const juce::Array<juce::String> notes { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    return notes;
}

const juce::Array<juce::String>& MusicalNotes::getNotesWithEnharmonics()
{
    static const juce::Array<juce::String> notes { "C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                                   "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B" };
    return notes;
}

int MusicalNotes::getNote (const juce::String& name)
{
    // Exact plain names come first because the second search matches fragments: "D" must give 2,
    // yet it also occurs in "C#/Db" at index 1. "F#" is found by the second search and gives 6; an
    // empty name gives 0.
    const auto& plain = getNotes();
    for (int i = 0; i < plain.size(); ++i)
        if (plain.getReference (i) == name)
            return i;

    // Sharps and fragments are found among the enharmonic names.
    const auto& enharmonic = getNotesWithEnharmonics();
    for (int i = 0; i < enharmonic.size(); ++i)
        if (name.isEmpty() || enharmonic.getReference (i).contains (name))
            return i;

    return -1;
}

juce::StringArray MusicalNotes::splitList (const juce::String& text, const juce::String& breakCharacters)
{
    juce::StringArray tokens;
    juce::String current;

    auto flush = [&]
    {
        if (current.trim().isNotEmpty())
            tokens.add (current.trim());
        current.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // Each break character cuts on its own, so "P1, M3" with ", " is cut twice and the blank
        // piece between is dropped.
        if (breakCharacters.containsChar (*p))
            flush();
        else
            current += juce::String::charToString (*p);
    }
    // The last piece has no break character after it to flush it.
    flush();
    return tokens;
}

const juce::Array<MusicalNotes::Interval::NamedSize>& MusicalNotes::Interval::getValidIntervals()
{
    static const juce::Array<NamedSize> validIntervals = []
    {
        const std::pair<const char*, int> rows[] = {
            { "P1", 0 }, { "m2", 1 }, { "M2", 2 },  { "m3", 3 },  { "M3", 4 },  { "P4", 5 },  { "P5", 7 },
            { "m6", 8 }, { "M6", 9 }, { "m7", 10 }, { "M7", 11 }, { "P8", 12 }, { "d1", -1 }, { "A1", 1 },
            { "d2", 0 }, { "A2", 3 }, { "d3", 2 },  { "A3", 5 },  { "d4", 4 },  { "A4", 6 },  { "d5", 6 },
            { "A5", 8 }, { "d6", 7 }, { "A6", 10 }, { "d7", 9 },  { "A7", 12 }, { "d8", 11 }, { "A8", 13 },
        };
        juce::Array<NamedSize> table;
        for (const auto& row : rows)
            table.add (NamedSize (row.first, row.second));
        return table;
    }();
    return validIntervals;
}

const juce::StringArray& MusicalNotes::Interval::getQualityShortNames()
{
    static const juce::StringArray qualityShortNames { "m", "M", "P", "d", "A" };
    return qualityShortNames;
}

juce::String MusicalNotes::Interval::getQuality (Quality quality)
{
    const auto& names = getQualityShortNames();
    // noQuality is 255, which falls past the list and gives an empty string.
    return (int) quality < names.size() ? names[(int) quality] : juce::String();
}

std::pair<MusicalNotes::Interval::Quality, int> MusicalNotes::Interval::splitShortName (const juce::String& name)
{
    // The search is case-sensitive, which keeps "m" and "M" apart.
    const auto qualityIndex = getQualityShortNames().indexOf (name.substring (0, 1));
    const auto quality = (Quality) (qualityIndex < 0 || name.isEmpty() ? noQuality : qualityIndex);
    return { quality, DecimalText::readLeadingInt (name.substring (1)) };
}

MusicalNotes::Interval::Interval (const juce::String& name)
{
    const auto [q, n] = splitShortName (name);
    quality = q;
    number = n;
    semitones = 0;

    // Compound intervals: each octave above the first adds 12 and the rest is
    // looked up as the simple interval seven numbers lower per octave (9..15 sit
    // one octave above 2..8, 16..22 two octaves above, and so on).
    auto lookupName = name;
    juce::int64 octaveSemitones = 0;
    if (number >= 9)
    {
        // M10 has no extra octave: 12 semitones plus M3 make 16. For M17, (17 - 15 + 6) / 7 is 1,
        // so it is 24 semitones plus M3 (17 - 7 - 7 = 3), which makes 28.
        const juce::int64 extraOctaves = number > 15 ? ((juce::int64) number - 15 + 6) / 7 : 0;
        octaveSemitones = 12 * (extraOctaves + 1);
        lookupName = getQuality (quality) + juce::String ((juce::int64) number - 7 * extraOctaves - 7);
    }
    // The cap leaves room for the table size added below, at most 13, so the sum cannot overflow
    // int.
    semitones = (int) juce::jmin<juce::int64> (octaveSemitones, std::numeric_limits<int>::max() - 64);

    // A name the table lacks adds nothing beyond its octaves.
    for (const auto& row : getValidIntervals())
    {
        if (row.first == lookupName)
        {
            semitones += row.second;
            break;
        }
    }
}

juce::String MusicalNotes::Interval::getShortName() const
{
    return getQuality (quality) + juce::String (number);
}

MusicalNotes::MidiScale::MidiScale (MidiOctave octaveIn, const juce::String& key, const juce::String& intervalList)
{
    const auto root = getNote (key);

    for (const auto& token : splitList (intervalList, ", "))
        intervals.add (Interval (token));

    // A list that stops short of the octave is closed by it. A list without
    // intervals stays empty and gives no notes.
    if (! intervals.isEmpty() && intervals.getReference (intervals.size() - 1).semitones < 12)
        intervals.add (Interval ("P8"));

    // 64-bit so that an absurd octave from a file cannot overflow.
    const auto base = (juce::int64) root + 12 * (juce::int64) octaveIn + 24;
    // The split keeps octave * 12 + rootNote + 24 equal to base, which toString relies on. Octave
    // 3 with key "G" gives base 67, so root 7 and octave 3.
    rootNote = (int) (base % 12);
    octave = (MidiOctave) (base / 12 - 2);
}

juce::String MusicalNotes::MidiScale::toString() const
{
    // Octave 3, key "G" and "P1, M3, P5", closed by P8, give "67, 71, 74, 79".
    juce::StringArray notes;
    for (const auto& interval : intervals)
        notes.add (juce::String (
            juce::jlimit<juce::int64> (0, 127, (juce::int64) octave * 12 + rootNote + 24 + interval.semitones)));
    return notes.joinIntoString (", ");
}
