// The command layer itself under load, against the simulated instrument:
// its own polls at their rates, part settings written on the message thread
// as the views write them, sound-engine writes filed from other threads, and
// a reader of the whole state tree 60 times a second.

#include "support/LumoCommFixture.h"

#include "support/ViewLikeReader.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int soakMilliseconds = 8000;
} // namespace

using LumoCommSoakTest = LumoCommFixture;

TEST_F (LumoCommSoakTest, PollsSettingsAndEngineWritesRunTogetherBesideAReaderOfTheStateTree)
{
    startAndConnect();
    ViewLikeReader reader (trees.runtime);
    const auto criticalBefore = CommProperties::getCriticalCommsErrors().size();
    forgetRequests();
    comm->startPollTimers();

    std::atomic<bool> running { true };
    std::atomic<int> filed { 0 };
    auto writer = [&] (int seed)
    {
        juce::Random random (seed);
        while (running.load())
        {
            // Fields of every part's block: Drums, Bass, Chords, Lead, Mixer.
            const auto block = (juce::uint16) (0x1000 * (1 + random.nextInt (5)));
            comm->queueAudioEngineSetCommand ((juce::uint16) (block + random.nextInt (0x30)),
                                              (juce::uint8) random.nextInt (256));
            ++filed;
            std::this_thread::sleep_for (std::chrono::microseconds (500 + random.nextInt (1500)));
        }
    };
    std::thread first (writer, 1), second (writer, 2);

    juce::Random random (3);
    const auto end = juce::Time::getMillisecondCounterHiRes() + soakMilliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto part = (LumoMode::ModeId) (LumoMode::Drums + random.nextInt (4));
        observer->record.setVolume (part, (juce::uint8) random.nextInt (256));
        observer->record.setReverb (part, (juce::uint8) random.nextInt (128));
        MessageLoopWait::pumpFor (20);
    }
    running = false;
    first.join();
    second.join();
    comm->stopPollTimers();

    // Everything filed went out, and the link stayed up without an error.
    ASSERT_TRUE (MessageLoopWait::until (
        [this]
        {
            for (int part = 0; part < LumoComm::numWriteBackQueues; ++part)
                if (comm->getWriteBackQueueSize (part) > 0)
                    return false;
            return true;
        },
        30000));
    ASSERT_TRUE (settle());
    EXPECT_EQ (comm->getDeviceDetectionState(), DeviceDetectionState::connected);
    EXPECT_EQ (CommProperties::getCriticalCommsErrors().size(), criticalBefore);
    EXPECT_GT (filed.load(), 100);

    // The polls ran all along, at their rate on a loaded machine too.
    size_t engineSets = 0, gets = 0;
    for (const auto& r : uniqueRequests())
    {
        engineSets += r.type() == SimulatedInstrument::typeSet && r.group() == 2 ? 1 : 0;
        gets += r.type() == SimulatedInstrument::typeGet ? 1 : 0;
    }
    EXPECT_GT (engineSets, 10u);
    EXPECT_GT (gets, (size_t) soakMilliseconds / 1000 * 2);
    EXPECT_GT (reader.reads, soakMilliseconds / 1000 * 10);
}
