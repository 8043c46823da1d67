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
    std::thread renderer ([&] {
        source->prepareToPlay (256, 48000.0);
        juce::AudioBuffer<float> buffer (2, 256);
        while (!stop)
        {
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 256));
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        source->releaseResources();
    });
    std::thread feeder ([&] {
        for (int i = 0; i < 2000 && !stop; ++i)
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
// the block that applies only the patch bits must not confirm the hand-off.
// Once the hand-off is confirmed, every block rendered after it plays the
// new set (the manager frees the old one then).
TEST (EngineAudioSourceThreadingTest, AHandOffIsConfirmedOnlyByTheBlockThatTookItsSet)
{
    auto source = std::make_unique<EngineAudioSource>();
    stSampleSet sets[2];
    const short* data[96] {};
    std::atomic<bool> stop { false };
    std::atomic<const stSampleSet*> lastRendered { nullptr };
    std::atomic<int> rendered { 0 };
    std::atomic<bool> started { false };
    std::thread renderer ([&] {
        source->prepareToPlay (32, 48000.0);
        started = true;
        juce::AudioBuffer<float> buffer (2, 32);
        while (!stop)
        {
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 32));
            lastRendered.store (source->engine.sampleSlots[1].set);
            rendered.fetch_add (1);
        }
        source->releaseResources();
    });
    std::thread writer ([&] {
        for (uint8_t i = 0; !stop; ++i)
            source->writePatchBytes (1, SynthParam::filterCutoff, &i, 1);
    });
    while (!started)
        std::this_thread::yield();

    int stale = 0, confirmed = 0;
    for (int i = 0; i < 300; ++i)
    {
        const auto* set = &sets[i % 2];
        if (!source->handOffSampleSet (1, set, data))
            continue;
        ++confirmed;
        // The next block to end was rendered after the confirmation.
        const int seen = rendered.load();
        while (rendered.load() < seen + 1)
            std::this_thread::yield();
        if (lastRendered.load() != set)
            ++stale;
    }
    stop = true;
    writer.join();
    renderer.join();
    EXPECT_GT (confirmed, 250);
    EXPECT_EQ (stale, 0);
}
