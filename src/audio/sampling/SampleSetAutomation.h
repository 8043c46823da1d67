#pragma once

#include <juce_data_structures/juce_data_structures.h>

class SampleSetManager;

/** Tidies a part's sample set on request: an "automateOperation" node added
    below the manager's part node asks for the range fill (empty velocity
    and note ranges dropped, the top of the keyboard filled with octave
    copies) and for the level normalisation of one or all note ranges. The
    command node never stays in the tree. */
class SampleSetAutomation
{
public:
    /** Runs what the command asks for, in order fill then normalisation,
        and removes the command from its parent. */
    static void run (SampleSetManager& manager, juce::ValueTree parent, juce::ValueTree command);

    static void fillRanges (SampleSetManager& manager);

    /** One note range (range >= 0) or all of them (range < 0). */
    static void normalise (SampleSetManager& manager, int range);
};
