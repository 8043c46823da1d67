#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One pattern slot of a preset, with its own tonal tuning child. The pattern
    texts are stored, never interpreted. */
class PatternEntry : public ValueTreeWrapper
{
public:
    PatternEntry();

    inline static const juce::Identifier PatternId { "PatternEntry" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier PatternDataPropertyId { "patternData" };
    inline static const juce::Identifier PatternDurationPropertyId { "patternDuration" };

    /** A standalone slot holding the given values. */
    static juce::ValueTree create (const juce::String& name, const juce::String& patternData,
                                   unsigned int patternDuration);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    std::function<void (const juce::String&)> onName;
    std::function<void (const juce::String&)> onPatternData;
    std::function<void (int)> onPatternDuration;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEntry)
};
