/*
 * Exercises an EngineAudioSource from outside: patches and MIDI go in, rendered frames and public
 * state come out. Loading a patch only sets a bit in updateFlags, and prepareToPlay or a later
 * render applies it to the engine, so tests load first, prepare next and then play. Frames come
 * from 32-frame engine blocks, and what a request leaves over is kept for the next one. Sample
 * sets and jobs cross from other threads to the rendering thread, so those tests stage a renderer
 * that runs, stalls or has released its resources, and check both the result and the time taken.
 */
#include "audio/engine/EngineAudioSource.h"
#include "support/OfflineEngineRender.h"

#include "support/EnginePresetTrees.h"
#include "support/MessageLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace EnginePresetTrees;

namespace
{
// Calling prepareToPlay here applies the blocks marked at construction, so a test starts with the
// default patches in the engine and can post notes straight away.
std::unique_ptr<EngineAudioSource> preparedSource()
{
    auto s = std::make_unique<EngineAudioSource>();
    s->prepareToPlay (512, 48000.0);
    return s;
}

void noteOn (EngineAudioSource& s, int part, int channel, int note, int velocity)
{
    // Channel counts from 0, so channel 9 gives status byte 0x99. The part is passed separately
    // and need not match the channel.
    const uint8_t m[3] = { (uint8_t) (0x90 | channel), (uint8_t) note, (uint8_t) velocity };
    ASSERT_TRUE (s.postMidiMessage (part, m, 3));
}

/** A short song: a chord, a bass line and drum hits, fed between renders at fixed frames. */
std::vector<float> renderSong (int blockSize)
{
    auto s = preparedSource();
    std::vector<float> all;
    for (int section = 0; section < 8; ++section)
    {
        noteOn (*s, 1, 0, 60 + section, 100);
        noteOn (*s, 2, 1, 36 + section, 110);
        noteOn (*s, 3, 9, section % 2 == 0 ? 36 : 38, 120);
        // 1280 frames are exactly 40 engine blocks, so nothing is left over when the next
        // section's notes are posted, whatever the block size. With a length that is not a
        // multiple of 32, the carried frames would have to be counted in as well.
        const auto part = render (*s, 32 * 40, blockSize);
        all.insert (all.end(), part.begin(), part.end());
    }
    return all;
}
} // namespace

TEST (EngineAudioSourceTest, ConstructionMarksEveryBlockAndTheFirstPrepareAppliesThem)
{
    EngineAudioSource s;
    // Eight low bits set means that every block still waits to be applied. The mixer patch pointer
    // stays null until prepareToPlay has worked through them.
    EXPECT_EQ (s.updateFlags.load(), 0x00FF);
    EXPECT_EQ (s.engineState.getType().toString(), "NuvrasolAudioEngine");
    EXPECT_TRUE (s.engineState.getChildWithName ("p2.sampleset").getChildWithName ("SampleSet").isValid());
    EXPECT_EQ (s.engine.currentMixerPatch, nullptr);
    s.prepareToPlay (256, 44100.0);
    EXPECT_EQ (s.updateFlags.load(), 0);
    EXPECT_NE (s.engine.currentMixerPatch, nullptr);
    EXPECT_EQ (s.engine.drums.kit->midiNotes[0], 36);
}

TEST (EngineAudioSourceTest, LoadingEveryPartMarksItsBlockAndNamesIt)
{
    EngineAudioSource fresh;
    for (int p = 0; p < 3; ++p)
        fresh.readPatchValueTree (p, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
    fresh.readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
    fresh.readPatchValueTree (4, mixPreset (EnginePatchDefaults::defaultMixerParams), {});
    // All bits were set before these loads, so this half shows only that loading clears none of
    // them. The second source starts from zero to show that each load sets its own bit.
    EXPECT_EQ (fresh.updateFlags.load(), 0x00FF);

    EngineAudioSource s;
    s.updateFlags = 0;
    for (int p = 0; p < 3; ++p)
        s.readPatchValueTree (p, synthPreset (EnginePatchDefaults::defaultLeadPatch, "Lead " + juce::String (p)), {});
    s.readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
    s.readPatchValueTree (4, mixPreset (EnginePatchDefaults::defaultMixerParams), {});
    // Parts 0 to 4 own bits 0 to 4, together 0x1F. The mask leaves any higher bits out of the
    // check.
    EXPECT_EQ (s.updateFlags.load() & 0x1F, 0x1F);
    EXPECT_EQ (s.engineState["part1name"].toString(), "Lead 1");
    EXPECT_EQ (s.engineState["part3name"].toString(), "Kit");
}

TEST (EngineAudioSourceTest, SilenceRendersZerosAndANoteSoundsInItsBand)
{
    auto s = preparedSource();
    const auto quiet = render (*s, 48000, 480);
    EXPECT_EQ (energy (quiet), 0.0);
    noteOn (*s, 0, 0, 69, 100);
    const auto loud = render (*s, 24000, 480);
    // The energy is a sum over samples, so it is divided by the sample count before the root. The
    // band is wide on purpose: it catches a silent or overdriven voice, not a small change in
    // tone.
    const double rms = std::sqrt (energy (loud) / (double) loud.size());
    EXPECT_GT (rms, 0.005);
    EXPECT_LT (rms, 0.5);
    for (float x : loud)
        ASSERT_LE (std::abs (x), 1.0f);
}

TEST (EngineAudioSourceTest, TheSameSongGivesTheSameBytesAtEveryBlockSize)
{
    const auto reference = renderSong (32);
    EXPECT_GT (energy (reference), 0.0);
    // Size 1 takes 32 requests to use up one engine block, 37 straddles block borders at changing
    // offsets, and 512 is 16 whole blocks.
    for (int blockSize : { 1, 37, 512 })
    {
        const auto other = renderSong (blockSize);
        // Sizes must match before memcmp, which reads the reference's length from both buffers.
        ASSERT_EQ (other.size(), reference.size());
        EXPECT_EQ (std::memcmp (other.data(), reference.data(), reference.size() * sizeof (float)), 0) << blockSize;
    }
}

TEST (EngineAudioSourceTest, LeftoverFramesCarryOverBetweenRequests)
{
    auto s = preparedSource();
    juce::AudioBuffer<float> buffer (2, 64);
    // The first request renders one block of 32 and uses 10, leaving 22. The second is served
    // wholly from those, leaving 12.
    s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 10));
    EXPECT_EQ (s->numLeftoverFrames, 22);
    s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 10));
    EXPECT_EQ (s->numLeftoverFrames, 12);
    // An empty request must neither render a block nor drop the 12 frames that are waiting.
    s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 0));
    EXPECT_EQ (s->numLeftoverFrames, 12);
    s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 12));
    EXPECT_EQ (s->numLeftoverFrames, 0);
    // With nothing left over, 64 frames are two whole blocks, so the count ends at zero again.
    s->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (s->numLeftoverFrames, 0);
}

TEST (EngineAudioSourceTest, MonoOutputIsReportedOnceAtTheNextTimerTick)
{
    auto s = preparedSource();
    std::vector<juce::String> messages;
    s->onMessage = [&messages] (const juce::String& m) { messages.push_back (m); };
    render (*s, 256, 64, 1);
    // The message arrives through the message loop, so the test has to pump it. The assertion
    // stops the test before messages[0] is read from an empty vector.
    ASSERT_TRUE (MessageLoopWait::until ([&] { return ! messages.empty(); }, 3000));
    EXPECT_EQ (messages[0], "Warning: rendering mono audio");
    render (*s, 256, 64, 1);
    // Pumping gives a repeated warning time to arrive; checking the count straight after the
    // render would pass even if one were on its way.
    MessageLoopWait::pumpFor (700);
    EXPECT_EQ (messages.size(), 1u);
    // A stereo render in between arms the warning again, so the mono render after it is reported
    // as the second message.
    render (*s, 64, 64, 2);
    render (*s, 64, 64, 1);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return messages.size() == 2; }, 3000));
}

TEST (EngineAudioSourceTest, MonoModeCopiesTheLeadSetupOntoTheBassOnce)
{
    auto s = preparedSource();
    s->engine.ccMap[0][0] = 20;
    s->setPluginMonoMode (true);
    s->setPluginMonoMode (true);
    // The bass map still holds its old value here: switching the mode only requests the copy, and
    // the next render carries it out.
    EXPECT_EQ (s->engine.ccMap[2][0], 74);
    render (*s, 32, 32);
    EXPECT_EQ (s->engine.ccMap[2][0], 20);
    EXPECT_EQ (s->engine.synthPatches[2], s->engine.synthPatches[0]);
}

TEST (EngineAudioSourceTest, HandOffsApplyAtOnceWhenStoppedAndWaitABoundedTimeOtherwise)
{
    EngineAudioSource s;
    s.updateFlags = 0;
    stSampleSet set;
    const short* data[96] {};
    // Before any prepareToPlay there is no renderer to wait for, so the slot is written directly
    // and no flag is raised.
    EXPECT_TRUE (s.handOffSampleSet (1, &set, data));
    EXPECT_EQ (s.engine.sampleSlots[1].set, &set);
    EXPECT_EQ (s.updateFlags.load(), 0);

    // Running on an audio thread that then stops calling (an offline render
    // that ended without releasing its resources).
    std::thread (
        [&]
        {
            s.prepareToPlay (512, 48000.0);
            render (s, 64, 32);
        })
        .join();
    stSampleSet other;
    const auto start = juce::Time::getMillisecondCounter();
    // False means unconfirmed, not cancelled. The old set stays in the slot while the request
    // remains pending, so the set and its data must outlive the call: the render below still picks
    // them up.
    EXPECT_FALSE (s.handOffSampleSet (1, &other, data));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_EQ (s.engine.sampleSlots[1].set, &set);
    std::thread ([&] { render (s, 32, 32); }).join(); // the renderer takes it when it comes back
    EXPECT_EQ (s.engine.sampleSlots[1].set, &other);

    // A renderer that keeps calling confirms the hand-off.
    std::atomic<bool> stop { false };
    std::thread renderer (
        [&]
        {
            while (! stop)
            {
                render (s, 32, 32);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // The renderer must still be looping during this call, so stop is set only afterwards. A
    // failed ASSERT would return here and destroy a joinable std::thread, which terminates the
    // process; EXPECT lets the join run.
    EXPECT_TRUE (s.handOffSampleSet (1, &set, data));
    stop = true;
    renderer.join();
    EXPECT_EQ (s.engine.sampleSlots[1].set, &set);

    s.releaseResources(); // stopped again: applied at once, flags untouched
    s.updateFlags = 0;
    EXPECT_TRUE (s.handOffSampleSet (1, &other, data));
    EXPECT_EQ (s.engine.sampleSlots[1].set, &other);
    EXPECT_EQ (s.updateFlags.load(), 0);
}

TEST (EngineAudioSourceTest, AJobForAStoppedRendererWithAFullQueueIsRefusedInBoundedTime)
{
    // The renderer prepared, then stopped calling without releasing.
    EngineAudioSource s;
    std::thread ([&] { s.prepareToPlay (512, 48000.0); }).join();
    std::atomic<int> ran { 0 };
    std::atomic<bool> done { false };
    std::thread adder (
        [&]
        {
            // The queue takes 64 jobs, so the 65th finds it full with no renderer emptying it, and
            // addJob has to give up by itself for done to be set.
            for (int i = 0; i < 65; ++i)
                s.addJob ([&ran] { ++ran; });
            done = true;
        });
    const bool bounded = MessageLoopWait::until ([&] { return done.load(); }, 5000);
    if (! bounded)
        std::thread ([&] { render (s, 32, 32); }).join(); // frees the stuck adder
    adder.join();
    EXPECT_TRUE (bounded);
    // The jobs that fitted run when the renderer comes back; the refused one never.
    std::thread ([&] { render (s, 32, 32); }).join();
    EXPECT_EQ (ran.load(), 64);
}

TEST (EngineAudioSourceTest, DefaultPresetOfEachPartLoadsAndSounds)
{
    struct Case
    {
        int part;
        int channel;
        int note;
    };
    const Case cases[] = { { 0, 0, 72 }, { 1, 0, 64 }, { 2, 0, 40 }, { 3, 9, 36 }, { 3, 9, 42 }, { 3, 9, 70 } };
    for (const auto& c : cases)
    {
        // A new source for each case keeps the sound of an earlier note out of the energy
        // measured. The patches are loaded before prepareToPlay, which then applies them.
        auto s = std::make_unique<EngineAudioSource>();
        if (c.part < 3)
            s->readPatchValueTree (c.part, synthPreset (EnginePatchDefaults::defaultLeadPatch), {});
        else
            s->readPatchValueTree (3, kitPreset (EnginePatchDefaults::defaultKitPatch), {});
        s->readPatchValueTree (4, mixPreset (EnginePatchDefaults::defaultMixerParams), {});
        s->prepareToPlay (512, 48000.0);
        noteOn (*s, c.part, c.channel, c.note, 110);
        EXPECT_GT (energy (render (*s, 9600, 512)), 0.01) << c.part << " " << c.note;
    }
}

TEST (EngineAudioSourceTest, AnOfflineRenderReleasesTheHostWhenItEnds)
{
    EngineAudioSource s;
    stSampleSet set;
    const short* data[96] {};
    std::thread (
        [&]
        {
            // The helper lives only as long as this lambda. The source still counts as running
            // after the render and stops doing so when the helper is destroyed, which is why the
            // later hand-off applies at once instead of waiting out its bound.
            OfflineEngineRender offline (s);
            juce::AudioBuffer<float> buffer (2, 512);
            offline.render (buffer, 512);
            EXPECT_TRUE (s.audioRunning.load());
        })
        .join();
    EXPECT_FALSE (s.audioRunning.load());
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (s.handOffSampleSet (2, &set, data));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 100u);
    EXPECT_EQ (s.engine.sampleSlots[2].set, &set);
}
