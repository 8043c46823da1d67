#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One tuning: the eight MIDI notes a part plays. A tonal tuning derives its
    notes from a key, an octave and scale intervals, and keeps key, octave and
    intervals in step whenever notes are stored; a percussion tuning is a fixed
    list of drum notes. */
class TuningEntry : public ValueTreeWrapper
{
public:
    TuningEntry();

    inline static const juce::Identifier TuningId { "TuningEntry" };
    inline static const juce::Identifier KeyPropertyId { "key" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier IntervalsPropertyId { "intervals" };
    inline static const juce::Identifier OctavePropertyId { "midiOctave" };
    inline static const juce::Identifier TranspositionTypePropertyId { "transpositionType" };
    inline static const juce::Identifier TypePropertyId { "type" };
    inline static const juce::Identifier TuningPropertyId { "tuning" };

    inline static const juce::String TonalTypeString { "tonal" };
    inline static const juce::String PercussionTypeString { "percussion" };
    inline static const juce::String RetainNotesString { "RetainNotes" };
    inline static const juce::String RetainIntervalsString { "RetainIntervals" };

    static constexpr int numNotes = 8;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    void setKey (const juce::String& key, bool notify);
    void setScaleIntervals (const juce::String& intervals, bool notify);
    void setName (const juce::String& name, bool notify);

    /** Accepts "tonal" and "percussion" only; a percussion tuning without notes
        gets the default drum notes. */
    void setType (const juce::String& type, bool notify);

    /** Stores eight notes 0..127 written as a list; anything else is ignored.
        notify is whether this record hears its own "tuning" write. */
    void setMidiNotes (const juce::String& notes, bool notify);

    /** Recomputes a tonal tuning's notes from its octave, key and intervals. */
    void updateMidiNotes (bool notify);

    void setRootNote (int index, bool notify);
    void setScaleIndex (juce::int8 index);

    /** 0 for a major scale name, else 1. */
    int getScaleIndex() const;
    juce::String getKey() const;

    /** A new standalone tuning node of the type ("tonal" or "percussion"). */
    static juce::ValueTree create (const juce::String& type);

    /** The notes of the preset's tuning fitted to the song's key and scale;
        pentatonic presets stay pentatonic, taking the song's major or minor
        character from the tuning library. */
    static juce::String getTransposedTuning (juce::ValueTree presetTuning, juce::ValueTree songTuning,
                                             juce::ValueTree tuningLibrary);

    std::function<void (const juce::String&)> onName;
    std::function<void (const juce::String&)> onType;
    std::function<void (const juce::String&)> onKey;
    std::function<void (const juce::String&)> onTuning;
    std::function<void (const juce::String&)> onIntervals;

protected:
    void initValueTree() override;

private:
    juce::String getText (const juce::Identifier& id) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningEntry)
};
