#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>

/** Turns a song's recorded loops into MIDI offline by driving the looper
    library: each part's "LoopData" goes into its looper slot and the slots are
    stepped tick by tick. The result holds one sequence per part, in the
    instrument's part order (0 Lead, 1 Chords, 2 Bass, 3 Drums), time-stamped in
    looper ticks (480 per beat).

    The looper is global state, so conversions are serialised: any number of
    wrappers may exist, but one conversion runs at a time, whole. */
class MidiLooperWrapper : public juce::DeletedAtShutdown
{
public:
    MidiLooperWrapper();
    ~MidiLooperWrapper() override;

    /** One sequence per tree, sequence k holding part index k whatever the
        order of the trees. Each tree is a "LoopData" whose parent names the
        part ("name" of the song's mode); loops is the number of passes. */
    juce::Array<juce::MidiMessageSequence> process (const juce::Array<juce::ValueTree>& loopDataTrees, int loops);

private:
    static constexpr int numParts = 5;

    static void configureLibrary();
    void step (uint32_t tick, int part, int64_t tickOffset, juce::MidiMessageSequence& sequence);

    uint32_t prevTick[numParts] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLooperWrapper)
};
