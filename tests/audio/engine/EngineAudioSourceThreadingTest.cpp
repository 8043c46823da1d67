#include "audio/engine/EngineAudioSource.h"

#include "support/EnginePresetTrees.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// One thread renders, another feeds MIDI and patch bytes, and the message
// thread edits and hands over sample sets: every change crosses to the
// renderer without a data race or a hang (run under ThreadSanitizer too).
TEST (EngineAudioSourceThreadingTest, RenderWhileOtherThreadsFeedMidiPatchesAndSampleSets)
{
    using namespace EnginePresetTrees;
    auto source = std::make_unique<EngineAudioSource>();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread renderer (
        [&]
        {
            source->prepareToPlay (256, 48000.0);
            juce::AudioBuffer<float> buffer (2, 256);
            while (! stop)
            {
                source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 256));
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
            source->releaseResources();
        });
    std::thread feeder (
        [&]
        {
            for (int i = 0; i < 2000 && ! stop; ++i)
            {
                const uint8_t on[3] = { (uint8_t) (0x90 | (i % 3)), (uint8_t) (40 + i % 40), 100 };
                const uint8_t off[3] = { (uint8_t) (0x80 | (i % 3)), (uint8_t) (40 + (i + 20) % 40), 0 };
                source->postMidiMessage (i % 4, on, 3);
                source->postMidiMessage (i % 4, off, 3);
                const uint8_t cutoff = (uint8_t) (i % 255);
                source->writePatchBytes (i % 3, SynthParam::filterCutoff, &cutoff, 1);
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    ASSERT_TRUE (MessageLoopWait::until ([&] { return blocks > 10; }, 10000));
    auto& manager = *source->sampleSetManagers[0];
    auto set = manager.sampleSetNode.getChildWithName ("SampleSet");
    const auto start = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 40; ++i)
    {
        set.setProperty ("noteThresholds", juce::String (30 + i) + ",80", nullptr);
        source->readPatchValueTree (2, synthPreset (EnginePatchDefaults::cleanSamplePlaybackPatch), {});
        ASSERT_TRUE (MessageLoopWait::runPostedMessages (5000));
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 30000u);
    stop = true;
    feeder.join();
    renderer.join();
    EXPECT_GT (blocks.load(), 10);
    EXPECT_EQ (source->engine.sampleSlots[0].set->noteThresholds[0], 69);
}

// A patch-byte write reaches the renderer while a sample set is handed over:
// the block that took only the patch bits, before the hand-off set its own,
// must not confirm the hand-off; the next block takes the set and confirms
// it. This thread renders and takes the block's two steps one at a time,
// with the hand-off waiting on its own thread between them.
TEST (EngineAudioSourceThreadingTest, AHandOffIsConfirmedOnlyByTheBlockThatTookItsSet)
{
    auto source = std::make_unique<EngineAudioSource>();
    source->prepareToPlay (32, 48000.0);
    stSampleSet set;
    const short* data[96] {};
    const uint8_t cutoff = 7;
    source->writePatchBytes (1, SynthParam::filterCutoff, &cutoff, 1);
    const auto patchOnly = source->takeUpdates();
    ASSERT_EQ (patchOnly.bits, 1 << 1);

    std::atomic<bool> confirmed { false };
    const stSampleSet* playingAtConfirmation = nullptr;
    std::thread handOff (
        [&]
        {
            confirmed = source->handOffSampleSet (1, &set, data);
            if (confirmed)
                playingAtConfirmation = source->engine.sampleSlots[1].set;
        });
    const auto handOffBits = 0x100 << 1;
    EXPECT_TRUE (MessageLoopWait::until ([&] { return (source->updateFlags.load() & handOffBits) != 0; }, 10000));

    source->applyUpdates (patchOnly);
    EXPECT_FALSE (source->allHandOffsApplied (1));
    EXPECT_NE (source->engine.sampleSlots[1].set, &set);

    source->doPartUpdates();
    EXPECT_TRUE (source->allHandOffsApplied (1));
    EXPECT_EQ (source->engine.sampleSlots[1].set, &set);
    handOff.join();
    // A hand-off that outwaited its bound returns unconfirmed; a confirmed
    // one saw its set playing.
    if (confirmed)
    {
        EXPECT_EQ (playingAtConfirmation, &set);
    }
    source->releaseResources();
}
