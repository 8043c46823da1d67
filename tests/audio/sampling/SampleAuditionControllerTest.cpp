/*
 * Drives the sample audition without a sound card: MIDI bytes go to the controller, a block is
 * rendered, and the engine's own voices show which part took the note. Notes are looked for only
 * after a block, so play() is followed by a rendered block before the voices are checked. Starting
 * gives the player the controller's resampler as its source and stopping takes it away. The tests
 * also cover a repeated start, a second thread sending MIDI and a closed device.
 */
#include "audio/sampling/SampleAuditionController.h"

#include "audio/engine/EngineAudioSource.h"
#include "support/DummyAudioDeviceType.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** The audition on the shared device manager, opened on a device that
        needs no sound card; blocks are rendered by hand. */
struct AuditionFixture : ::testing::Test
{
    LogLineRecorder log;
    juce::SharedResourcePointer<juce::AudioDeviceManager> devices;
    juce::AudioSourcePlayer player;
    EngineAudioSource engine;
    std::unique_ptr<SampleAuditionController> controller;

    AuditionFixture()
    {
        // The manager is shared by all holders of the pointer and may outlive one test, so the
        // dummy type is added only if it is not already the current one.
        if (devices->getAvailableDeviceTypes().isEmpty() || devices->getCurrentDeviceTypeObject() == nullptr ||
            devices->getCurrentDeviceTypeObject()->getTypeName() != DummyAudioDeviceType::dummyTypeName)
        {
            devices->addAudioDeviceType (std::make_unique<DummyAudioDeviceType>());
            devices->setCurrentAudioDeviceType (DummyAudioDeviceType::dummyTypeName, true);
        }
        devices->initialise (0, 2, nullptr, true);
        controller = std::make_unique<SampleAuditionController> (player, engine);
    }

    ~AuditionFixture() override
    {
        // The controller goes while the device is still open, and before the player and engine it
        // was built with.
        controller.reset();
        devices->closeAudioDevice();
    }

    void play (std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> b (bytes);
        controller->midiCallback (juce::MidiMessage (b.data(), (int) b.size()));
    }

    void render()
    {
        juce::AudioBuffer<float> out (2, 64);
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    }

    bool leadHolds (int note)
    {
        // A number in note[v] counts only while its voice is active.
        for (int v = 0; v < 6; ++v)
            if (engine.engine.lead.voices[v].isActive() && engine.engine.lead.note[v] == note)
                return true;
        return false;
    }
    bool bassHolds (int note)
    {
        // Only the last entry of notes is compared, so a note further down answers false even if
        // it is still listed.
        return engine.engine.bass.count > 0 && engine.engine.bass.notes[engine.engine.bass.count - 1] == note;
    }
};
} // namespace

TEST_F (AuditionFixture, NotesReachThePartThatHoldsTheSample)
{
    play ({ 0x90, 0x3C, 0x64 });
    render();
    EXPECT_FALSE (leadHolds (0x3C)); // not auditioning: nothing plays

    ASSERT_TRUE (controller->startAuditioning (LumoMode::Lead));
    EXPECT_EQ (player.getCurrentSource(), &controller->resampler);
    play ({ 0x90, 0x3C, 0x64 });
    render();
    EXPECT_TRUE (leadHolds (0x3C));
    EXPECT_FALSE (bassHolds (0x3C));

    // Running status: data bytes after an earlier note-on on the same part.
    play ({ 0x3E, 0x50, 0x40, 0x70 });
    // The four bytes are two notes, 0x3E and 0x40, each with its velocity and no status byte.
    render();
    EXPECT_TRUE (leadHolds (0x3E));
    EXPECT_TRUE (leadHolds (0x40));

    controller->changeAuditionMode (LumoMode::Bass);
    // The flag changes within the call itself, before another block is rendered.
    EXPECT_TRUE (engine.monoMode.load());
    render();
    play ({ 0x90, 0x30, 0x64 });
    render();
    EXPECT_TRUE (bassHolds (0x30));
    EXPECT_FALSE (leadHolds (0x30));

    controller->changeAuditionMode (LumoMode::Chords);
    EXPECT_FALSE (engine.monoMode.load());
    EXPECT_EQ (log.count ("auditioning new sample as Lead"), 1);
    EXPECT_EQ (log.count ("auditioning new sample as Bass"), 1);
    EXPECT_EQ (log.count ("auditioning new sample as Chord"), 1);
}

TEST_F (AuditionFixture, StoppingSilencesDetachesAndLogsOnce)
{
    ASSERT_TRUE (controller->startAuditioning (LumoMode::Lead));
    play ({ 0x90, 0x3C, 0x64 });
    render();
    ASSERT_TRUE (leadHolds (0x3C));

    controller->stopAuditioning();
    controller->stopAuditioning();
    EXPECT_FALSE (controller->isAuditioning());
    EXPECT_EQ (controller->getCurrentMode(), LumoMode::Invalid);
    EXPECT_EQ (player.getCurrentSource(), nullptr);
    EXPECT_FALSE (engine.audioRunning.load());
    // 200 blocks of 64 frames, 12800 in all, give the voice time to end; it counts as held until
    // it is inactive.
    for (int i = 0; i < 200; ++i)
        render();
    EXPECT_FALSE (leadHolds (0x3C));
    EXPECT_EQ (log.count ("exiting audition mode."), 1);
}

TEST_F (AuditionFixture, AStartWhileAuditioningGivesThePlayerItsSourceBack)
{
    ASSERT_TRUE (controller->startAuditioning (LumoMode::Lead));
    // What the recorder's stop does to the player they share.
    player.setSource (nullptr);
    devices->removeAudioCallback (&player);

    ASSERT_TRUE (controller->startAuditioning (LumoMode::Lead));
    EXPECT_EQ (player.getCurrentSource(), &controller->resampler);
    play ({ 0x90, 0x3C, 0x64 });
    // The device renders the engine again through the player.
    juce::AudioBuffer<float> out (2, 64);
    // render() would call the engine directly. Going through the player shows that the whole path
    // is connected again.
    const float* ins[] = { nullptr };
    player.audioDeviceIOCallbackWithContext (ins, 0, out.getArrayOfWritePointers(), 2, 64, {});
    EXPECT_TRUE (leadHolds (0x3C));
    // The second start restores the source without passing through a logged stop.
    EXPECT_EQ (log.count ("exiting audition mode."), 0);
}

TEST_F (AuditionFixture, MidiFromAnotherThreadMeetsTheRendererOnlyThroughTheQueue)
{
    ASSERT_TRUE (controller->startAuditioning (LumoMode::Lead));
    std::atomic<bool> done { false };
    std::thread midi (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const auto n = (uint8_t) (40 + i % 40);
                play ({ 0x90, n, 0x64 });
                play ({ 0x80, n, 0x00 });
                // The part changes at i = 0, 500, 1000 and 1500, to Bass, Lead, Bass and Lead,
                // while the other thread keeps rendering.
                if (i % 500 == 0)
                    controller->changeAuditionMode (i % 1000 == 0 ? LumoMode::Bass : LumoMode::Lead);
            }
            done = true;
        });
    while (! done.load())
        render();
    // The thread uses this scope's variables by reference, so it has to end before they do; the
    // stop below then runs with no notes still being sent.
    midi.join();
    render();
    controller->stopAuditioning();
    EXPECT_FALSE (controller->isAuditioning());
}

TEST (SampleAuditionWithoutDeviceTest, DoesNotStart)
{
    juce::AudioSourcePlayer player;
    EngineAudioSource engine;
    SampleAuditionController controller (player, engine);
    // The shared manager may have a device open from elsewhere; with it closed, the start has to
    // refuse and leave the player without a source.
    controller.deviceManager->closeAudioDevice();
    EXPECT_FALSE (controller.startAuditioning (LumoMode::Lead));
    EXPECT_FALSE (controller.isAuditioning());
    EXPECT_EQ (player.getCurrentSource(), nullptr);
}
