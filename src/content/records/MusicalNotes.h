#pragma once

#include <juce_core/juce_core.h>

#include <utility>

/** Pitch-class names, interval names and the scales built from them: the
    arithmetic behind every tuning. Pitch class r in octave o is MIDI note
    (o + 2) * 12 + r. Holds only constant tables built on first use. */
class MusicalNotes
{
public:
    using MidiOctave = int;

    /** The twelve plain names, flats for the black keys ("C", "Db", ... "B"). */
    static const juce::Array<juce::String>& getNotes();

    /** The twelve names with their enharmonic alternatives ("C#/Db", ...). */
    static const juce::Array<juce::String>& getNotesWithEnharmonics();

    /** The pitch class 0..11 of a note name, or -1 when it names none. */
    static int getNote (const juce::String& name);

    /** Cuts the text at each of the break characters and returns the trimmed,
        non-blank pieces. */
    static juce::StringArray splitList (const juce::String& text, const juce::String& breakCharacters);

    /** One interval such as "P1", "m3" or "M10". */
    struct Interval
    {
        enum Quality : juce::uint8
        {
            Minor = 0,
            Major = 1,
            Perfect = 2,
            Diminished = 3,
            Augmented = 4
        };

        /** Marks a name whose first character is no quality. */
        static constexpr juce::uint8 noQuality = 255;

        using NamedSize = std::pair<juce::String, int>;

        /** The known intervals with their sizes in semitones; lookups take the
            first matching row. */
        static const juce::Array<NamedSize>& getValidIntervals();

        /** "m", "M", "P", "d", "A", indexed by Quality. */
        static const juce::StringArray& getQualityShortNames();

        /** The short name of a quality; empty for an index past the list. */
        static juce::String getQuality (Quality quality);

        /** The quality index (noQuality when none) and the number of a name. */
        static std::pair<Quality, int> splitShortName (const juce::String& name);

        explicit Interval (const juce::String& name);

        juce::String getShortName() const;

        Quality quality = Perfect;
        int number = 0;
        int semitones = 0;
    };

    /** An octave, a root and a list of intervals, ready to give MIDI notes. */
    struct MidiScale
    {
        MidiScale (MidiOctave octave, const juce::String& key, const juce::String& intervalList);

        /** The notes, clamped to 0..127, joined with ", ". */
        juce::String toString() const;

        juce::Array<Interval> intervals;
        MidiOctave octave = 0;
        int rootNote = 0;
    };
};
