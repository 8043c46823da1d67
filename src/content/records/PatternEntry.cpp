/*
 * Stores one pattern slot in a value tree and reports changes of its name, data and duration
 * through optional callbacks. The starting content is an empty name and a tonal tuning child.
 */
#include "content/records/PatternEntry.h"

#include "content/records/TuningEntry.h"

PatternEntry::PatternEntry() : ValueTreeWrapper (PatternId) {}

juce::ValueTree PatternEntry::create (const juce::String& name, const juce::String& patternData,
                                      unsigned int patternDuration)
{
    PatternEntry entry;
    entry.wrapOrCreate (juce::ValueTree());
    entry.setValue (name, NamePropertyId, true);
    entry.setValue (patternData, PatternDataPropertyId, true);
    // The duration is stored as a signed int, the type its callback receives.
    entry.setValue ((int) patternDuration, PatternDurationPropertyId, true);
    // A ValueTree is a reference-counted handle, so the data outlives the local wrapper.
    return entry.valueTree;
}

void PatternEntry::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == NamePropertyId)
    {
        if (onName)
            onName (valueTree.getProperty (id).toString());
    }
    else if (id == PatternDataPropertyId)
    {
        if (onPatternData)
            onPatternData (valueTree.getProperty (id).toString());
    }
    else if (id == PatternDurationPropertyId)
    {
        if (onPatternDuration)
            onPatternDuration ((int) valueTree.getProperty (id));
    }
}

void PatternEntry::initValueTree()
{
    setValue (juce::String(), NamePropertyId, true);
    valueTree.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
}
