/*
 * Names the nodes and properties of a sample-set tree and converts a set between that tree and the
 * engine's struct. Reading goes through getSetFromTree or its three parts, writing through the
 * three setters, which hand their text to setIfChanged so that unchanged text is not written
 * again. The object holds only constants, so its methods keep no state between calls.
 */
#pragma once

#include "audio/engine/stSampleSet.h"

#include <juce_data_structures/juce_data_structures.h>

/** Identifiers of the "SampleSet" tree and the conversions between the tree
    and the engine's `stSampleSet`. */
class SampleSetUtilities
{
public:
    SampleSetUtilities() = default;
    virtual ~SampleSetUtilities() = default;

    const juce::Identifier sampleSetId { "SampleSet" };
    const juce::Identifier sampledSoundId { "SampledSound" };
    const juce::Identifier nameId { "name" };
    const juce::Identifier noteThresholdsId { "noteThresholds" };
    const juce::Identifier velocityThresholdsId { "velocityThresholds" };
    const juce::Identifier sampleMapId { "sampleMap" };
    const juce::Identifier localDirectoryId { "localDirectory" };
    const juce::Identifier sampleIndexId { "sampleIndex" };
    const juce::Identifier pitchId { "pitch" };
    const juce::Identifier loopStartId { "loopStart" };
    const juce::Identifier loopEndId { "loopEnd" };
    const juce::Identifier fileNameId { "fileName" };
    const juce::Identifier poolId { "pool" };
    const juce::Identifier subdirectoryId { "subdirectory" };
    const juce::Identifier sampleFileImportId { "SampleFileImport" };
    const juce::Identifier filePathId { "filePath" };
    const juce::Identifier sampleRateId { "sampleRate" };
    const juce::Identifier startIndexId { "startIndex" };
    const juce::Identifier endIndexId { "endIndex" };
    const juce::Identifier importGainId { "importGain" };
    const juce::Identifier automateOperationId { "automateOperation" };
    const juce::Identifier autoFillRangesId { "autoFillRanges" };
    const juce::Identifier normalizeRangeId { "normalizeRange" };
    const juce::String userPool { "User" };

    void getNoteThresholdsFromTree (stSampleSet& set, const juce::ValueTree& tree) const;
    /* Needs set.numNoteRanges to be current, since it gives one velocity range to each note range
       without a bracket group; read the note thresholds first. */
    void getVelocityThresholdsFromTree (stSampleSet& set, const juce::ValueTree& tree) const;
    /* Clears the whole map before parsing, so slots that the text does not mention end up 0. */
    void getSampleMapFromTree (stSampleSet& set, const juce::ValueTree& tree) const;
    /** The three in the order a whole set is read. */
    void getSetFromTree (stSampleSet& set, const juce::ValueTree& tree) const;

    /* The excluded listener is not told of the write, so a component can store its own change
       without hearing it back; other listeners are told. */
    void setNoteThresholdsToTree (const stSampleSet& set, juce::ValueTree& tree,
                                  juce::ValueTree::Listener* excluded) const;
    void setVelocityThresholdsToTree (const stSampleSet& set, juce::ValueTree& tree,
                                      juce::ValueTree::Listener* excluded) const;
    void setSampleMapToTree (const stSampleSet& set, juce::ValueTree& tree, juce::ValueTree::Listener* excluded) const;

    /* Returns the first SampledSound child with that index, or an invalid tree when there is none. */
    juce::ValueTree getSampledSoundTree (int index, const juce::ValueTree& setTree) const;
    juce::ValueTree makeDefaultSampleSet() const;
    bool sampleSetHasCustomSamples (const juce::ValueTree& setTree) const;

private:
    void setIfChanged (juce::ValueTree& tree, const juce::Identifier& id, const juce::String& text,
                       juce::ValueTree::Listener* excluded) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleSetUtilities)
};
