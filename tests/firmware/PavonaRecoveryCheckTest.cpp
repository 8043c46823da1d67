// The recovery of an instrument stuck in its fallback loader, through the
// connection's own recovery check (the link found the way the app finds it).
#include "../device/link/DetectedLinkFixture.h"
#include "firmware/PavonaRecoveryUtility.h"
#include "foundation/Pathfinder.h"

#include <thread>

// Runs a fallback-loader recovery from detection to clean-up. Zero-filled images are installed and
// a volume folder is created, then a second thread plays the instrument: it waits for the copied
// loader to reach full size and removes the volume. Meanwhile the test thread follows the reported
// statuses until the connection is back to not connected and the temporary Update folder is gone.
TEST_F (DetectedLinkFixture, AFallbackVolumeIsRecoveredThroughTheConnectionsCheck)
{
    juce::MemoryBlock bootBytes ((size_t) PavonaRecoveryUtility::bootloaderSize, true);
    juce::MemoryBlock fallbackBytes ((size_t) PavonaRecoveryUtility::fallbackLoaderSize, true);
    PavonaRecoveryUtility::useImagesForTests (
        { bootBytes.getData(), (int) bootBytes.getSize(), "pavona_XiP_BEE_1_0_3_b1766a8.bin" },
        { fallbackBytes.getData(), (int) fallbackBytes.getSize(), "pavona_SerialLoader_1_0_78e7902.bin" });

    const auto volume = volumeRoot.getChildFile ("LUMO2FALLBK");
    ASSERT_TRUE (volume.createDirectory().wasOk());
    const auto image = volume.getChildFile ("pavona_SerialLoader_1_0_78e7902.bin");
    std::atomic<bool> restarted { false };
    std::thread instrumentRestarts (
        [&]
        {
            // A file not there yet has size 0, so this also waits for the copy to begin; the
            // deadline lets join() return even if no image arrives.
            const auto end = juce::Time::getMillisecondCounter() + 60000;
            while (image.getSize() < PavonaRecoveryUtility::fallbackLoaderSize &&
                   juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            // Set the flag only after the deletion, so whoever sees it finds the volume already
            // gone.
            volume.deleteRecursively();
            restarted = true;
        });

    start();
    enable (true);
    ASSERT_TRUE (MessageLoopWait::until ([&] { return heard (CommProperties::FallbackVolumeRecovery); }, 20000));
    ASSERT_TRUE (MessageLoopWait::until ([&] { return restarted.load(); }, 60000));
    instrumentRestarts.join();

    // Detection starts again: 6, then 0.
    EXPECT_TRUE (waitForStatus (CommProperties::NotConnected, 20000));
    // Searching from the recovery status onward keeps an earlier NotConnected from counting.
    const auto statuses = heardStatuses();
    const auto six = std::find (statuses.begin(), statuses.end(), (int) CommProperties::FallbackVolumeRecovery);
    ASSERT_NE (statuses.end(), six);
    EXPECT_NE (statuses.end(), std::find (six, statuses.end(), (int) CommProperties::NotConnected));
    EXPECT_TRUE (MessageLoopWait::until (
        [] { return ! Pathfinder::getTemporaryFolder().getChildFile ("Update").exists(); }, 20000));

    // The connection goes first, so it is gone before the images are replaced and their local
    // buffers end.
    comm.reset();
    PavonaRecoveryUtility::useImagesForTests ({}, {});
}
