#pragma once

#include "audio/sampling/RefCountedBuffer16.h"
#include "audio/sampling/SampleSetUtilities.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

/** Keeps one engine part's "SampleSet" tree mirrored into an engine sample
    set with its slot data: loads the sounds' audio files as the tree changes
    and hands each changed set to the engine from the message thread.

    Sets are kept in three halves: the one being edited, the one handed last
    and the one the engine may still read when a hand-off could not be
    confirmed in time; a half and its buffers are reused or released only
    once the engine no longer reads them. */
class SampleSetManager : public juce::ValueTree::Listener, public juce::AsyncUpdater, public SampleSetUtilities
{
public:
    /** Hands a set to the engine; returns true when the engine has switched
        to it and reads no set handed before, false when that could not be
        confirmed (the engine then takes it when it next renders). */
    using ReadyCallback = std::function<bool (int part, const stSampleSet* set, const short** sampleData)>;

    SampleSetManager (juce::ValueTree engineState, int part, ReadyCallback onSampleSetReady);
    ~SampleSetManager() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    void setSampleMirrorStateFromValueTree (const juce::ValueTree& sound);
    void setAllMirrorStateFromValueTree();
    void setChangesToEngine();

    void clearSampleSet();
    juce::String getName() const;
    void setName (const juce::String& name);

    /** Writes the set's own samples as 16-bit mono WAV files into the folder
        (into a subfolder named after the set when the folder lies directly in
        a sample pool), names the sounds after those files and returns a copy
        of the "SampleSet" fit for a preset file; invalid when there is no
        set. The flag has no effect. */
    juce::ValueTree exportSampleSet (const juce::String& folder, bool unused = false);

    const juce::Identifier sampleSetNodeId;
    juce::ValueTree sampleSetNode;
    juce::AudioFormatManager formatManager;
    ReadyCallback onSampleSetReady;
    const int part;
    std::function<void (const juce::String&)> onMessage;
    RefCountedBuffer16::Ptr sampleBuffers[stSampleSet::numSlots];
    stSampleSet* currentSet = nullptr;
    stSampleInfo* currentInfos = nullptr;
    const short** currentData = nullptr;
    const stSampleSet* spareSet = nullptr;
    int loadedSampleCount = 0;
    juce::StringArray samplePoolFolders;
    juce::String userPoolName;
    /** Asked before reusing a half after an unconfirmed hand-off: whether the
        engine has taken the set handed last. Unset: it has. */
    std::function<bool()> lastHandOffTaken;

private:
    static constexpr int numHalves = 3;

    stSampleSet halves[numHalves];
    stSampleInfo infos[numHalves][stSampleSet::numSlots] {};
    const short* data[numHalves][stSampleSet::numSlots] {};
    juce::ReferenceCountedArray<RefCountedBuffer16> handedBuffers[numHalves];
    int current = 0;
    int lastHanded = -1;
    uint8_t engineMayRead = 0; // bit per half

    struct RetryTimer : juce::Timer
    {
        explicit RetryTimer (SampleSetManager& m) : owner (m) {}
        void timerCallback() override
        {
            stopTimer();
            owner.triggerAsyncUpdate();
        }
        SampleSetManager& owner;
    };
    RetryTimer retryTimer { *this };

    juce::ValueTree setTree() const { return sampleSetNode.getChildWithName (sampleSetId); }
    int slotOf (const juce::ValueTree& sound) const;
    /** The sound's "pitch" as the engine takes it. */
    float soundPitch (const juce::ValueTree& sound) const;
    void report (const juce::String& text) const;
    void selectHalf (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleSetManager)
};
