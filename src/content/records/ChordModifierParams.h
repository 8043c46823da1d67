#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The chord tables of a chord modifier: eight chords per list, each four
    semitone offsets separated by commas and ended by ";". */
class ChordModifierParams : public ValueTreeWrapper
{
public:
    ChordModifierParams();

    inline static const juce::Identifier ChordParamsId { "ChordModifierParams" };
    inline static const juce::Identifier MajorChordListId { "majorChordList" };
    inline static const juce::Identifier MinorChordListId { "minorChordList" };

    // clang-format off
    inline static const juce::String defaultMajorChords {
        "0, 7, 12, 16;"
        "         0, 7, 12, 15;"
        "         0, 7, 12, 15;"
        "         0, 4,  7, 16;"
        "         0, 4,  7, 12;"
        "         0, 3,  7, 12;"
        "         0, 3, 12, -4;"
        "         0, 4, 12, -5;"
    };
    inline static const juce::String defaultMinorChords {
        "0, 3, 7, 0;"
        "        0, 3, 8, 0;"
        "        0, 4, 7, 0;"
        "        0, 3, 7, 0;"
        "        0, 3, 7, 0;"
        "        0, 4, 7, 0;"
        "        0, 4, 7, 0;"
        "        0, 3, 7, 0;"
    };
    // clang-format on

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordModifierParams)
};
