/*
 * Runs the recovery copy against plain folders that stand in for mounted volumes. The fixture
 * points VolumeRoots at two folders in a temporary home, and the tests create volume folders
 * beneath them. updateIfNeeded finds such a folder by name, copies an image into it and then waits
 * for the folder to vanish, which counts as the restart. It blocks while waiting, so a second
 * thread plays the instrument and deletes the folder. Roots and images are set through static
 * calls and outlive a test unless they are put back.
 */
#include "firmware/PavonaRecoveryUtility.h"
#include "foundation/Pathfinder.h"
#include "platform/VolumeRoots.h"
#include "support/LogLineRecorder.h"
#include "support/MessageLoopWait.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Two volume roots inside a temporary HOME. */
struct PavonaRecoveryUtilityTest : ::testing::Test
{
    TemporaryHome home;
    juce::File base, rootA, rootB;

    void SetUp() override
    {
        base = home.getFolder();
        rootA = base.getChildFile ("media");
        rootB = base.getChildFile ("mnt");
        // A fatal failure in SetUp skips the test body, so no test runs against a root that could
        // not be made.
        ASSERT_TRUE (rootA.createDirectory().wasOk());
        ASSERT_TRUE (rootB.createDirectory().wasOk());
        // The order counts: rootA is searched before rootB, and the first-match test relies on it.
        VolumeRoots::set ({ rootA, rootB });
    }

    void TearDown() override
    {
        // Static state would carry over into the next test, whose temporary home is a different
        // folder.
        VolumeRoots::set ({});
        PavonaRecoveryUtility::useImagesForTests ({}, {});
    }

    juce::File volume (const juce::File& root, const juce::String& name)
    {
        auto v = root.getChildFile (name);
        v.createDirectory();
        return v;
    }
};

// The array includes its terminating zero, so the image is 18 characters plus one, 19 bytes, and
// the waits below compare against 19.
const char testImageBytes[] = "loader image bytes";
const PavonaRecoveryUtility::FileInfo testImage { testImageBytes, (int) sizeof (testImageBytes), "loader.bin" };
} // namespace

TEST_F (PavonaRecoveryUtilityTest, FindsTheFirstVolumeWhoseNameContainsTheText)
{
    EXPECT_EQ (juce::File(), PavonaRecoveryUtility::checkForDriveVolume ("LUMO2UPDATE"));

    rootA.getChildFile ("LUMO2UPDATE.txt").create(); // a file is no volume
    volume (rootA, "lumo2update");                   // the match is case-sensitive
    const auto second = volume (rootB, "LUMO2UPDATE");
    EXPECT_EQ (second, PavonaRecoveryUtility::checkForDriveVolume ("LUMO2UPDATE"));

    // The name only has to contain the text, so "LUMO2UPDATE 1" in the first root now wins over
    // the exact name in the second.
    const auto first = volume (rootA, "LUMO2UPDATE 1");
    EXPECT_EQ (first, PavonaRecoveryUtility::checkForDriveVolume ("LUMO2UPDATE"));
    EXPECT_EQ (juce::File(), PavonaRecoveryUtility::checkForDriveVolume ("LUMO2FALLBK"));
}

TEST_F (PavonaRecoveryUtilityTest, CopiesTheImageAndReturnsWhenTheVolumeGoesAway)
{
    LogLineRecorder log;
    const auto target = volume (rootA, "LUMO2UPDATE").getChildFile ("loader.bin");

    // The instrument restarts once the image has arrived: its volume goes away.
    std::thread instrument (
        [&]
        {
            // The deadline lets this thread end even when no image arrives, so the join below
            // cannot hang on it.
            const auto end = juce::Time::getMillisecondCounter() + 30000;
            // Size is compared, not existence: a file that is still being written exists already,
            // and removing the volume then would break the copy.
            while (target.getSize() < (juce::int64) sizeof (testImageBytes) &&
                   juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (10);
            rootA.getChildFile ("LUMO2UPDATE").deleteRecursively();
        });

    double elapsedMs = 0;
    {
        // The inner scope destroys the utility before the Update folder is checked. Inside it,
        // only the copy made by the call has to be gone; after it, the folder itself.
        PavonaRecoveryUtility utility (juce::ValueTree ("PavonaType"));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2UPDATE", testImage));
        elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
        // The check's own temporary copy goes with it.
        EXPECT_EQ (Pathfinder::getUpdateTempPath().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
    // The thread uses target and rootA by reference, so it has to end before they do.
    instrument.join();

    EXPECT_FALSE (Pathfinder::getTemporaryFolder().getChildFile ("Update").exists());
    EXPECT_EQ (1, log.count ("About to update firmware at LUMO2UPDATE"));
    EXPECT_EQ (1, log.count ("Waiting for file copy of " + target.getFullPathName() + " to finish"));

    // The volume is looked for once a second after the copy. It is gone at
    // the first look unless the machine was too busy to remove it within that
    // second; either way every second counted was waited for.
    const auto restarted = log.matching ("Device restarted in ");
    // Fatal, because the lines below read entry 0.
    ASSERT_EQ (restarted.size(), 1) << log.text();
    // "Device restarted in 1 seconds." leaves "1 seconds.", from which getIntValue reads 1; the
    // call must then have taken at least 1000 ms.
    const auto seconds = restarted[0].fromLastOccurrenceOf ("Device restarted in ", false, false);
    EXPECT_TRUE (seconds.endsWith (" seconds.")) << restarted[0];
    const auto counted = seconds.getIntValue();
    EXPECT_GE (counted, 1) << restarted[0];
    EXPECT_GE (elapsedMs, counted * 1000.0) << restarted[0];
}

TEST_F (PavonaRecoveryUtilityTest, AnImageAnotherCheckIsStillCopyingSurvivesThisCheckEnding)
{
    // A sibling folder under the shared update path plays the other check's copy. Clearing the
    // whole path on destruction would take it along.
    const auto othersImage =
        Pathfinder::getUpdateTempPath().getChildFile ("Recovery-other").getChildFile ("loader.bin");
    ASSERT_TRUE (othersImage.create().wasOk());

    {
        PavonaRecoveryUtility utility (juce::ValueTree ("PavonaType"));
    }

    EXPECT_TRUE (othersImage.existsAsFile());
}

TEST_F (PavonaRecoveryUtilityTest, RefusesWithoutAVolumeOrAnImage)
{
    EXPECT_FALSE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2FALLBK", testImage));

    const auto v = volume (rootB, "LUMO2FALLBK");
    const PavonaRecoveryUtility::FileInfo empty { nullptr, 0, "loader.bin" };
    // Four bytes lie within the image, so the name is the only reason to refuse. Followed, it
    // would lead out of the volume to mnt/loader.bin, which is checked below.
    const PavonaRecoveryUtility::FileInfo escaping { testImageBytes, 4, "../loader.bin" };
    EXPECT_FALSE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2FALLBK", empty));
    EXPECT_FALSE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2FALLBK", escaping));
    EXPECT_EQ (0, v.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    EXPECT_FALSE (base.getChildFile ("mnt/loader.bin").exists());

    // A copy that fails (here: the target leads into a folder that is not there)
    // is an error, not a restart, even though the volume is then gone.
    LogLineRecorder log;
    // The link takes the image's own name inside the volume and points into a folder that was
    // never created, so writing through it fails.
    ASSERT_TRUE (v.getChildFile ("missing/loader.bin").createSymbolicLink (v.getChildFile ("loader.bin"), false));
    EXPECT_FALSE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2FALLBK", testImage));
    EXPECT_EQ (
        1, log.count ("ERROR: copying " + v.getChildFile ("loader.bin").getFullPathName() + " failed with exit code 1"))
        << log.text();
    EXPECT_EQ (0, log.count ("Device restarted"));

    EXPECT_EQ (juce::String ("LUMO2UPDATE"), PavonaRecoveryUtility::BootloaderVolumeName);
    EXPECT_EQ (juce::String ("LUMO2FALLBK"), PavonaRecoveryUtility::FallbackVolumeName);
    EXPECT_EQ (juce::String ("pavona_XiP_BEE_1_0_3_b1766a8.bin"), PavonaRecoveryUtility::bootloader.fileName);
    EXPECT_EQ (juce::String ("pavona_SerialLoader_1_0_78e7902.bin"), PavonaRecoveryUtility::fallbackLoader.fileName);
}

namespace
{
/** Images of the carried images' sizes, made up here and copied only into
    temporary volume roots. */
struct GeneratedImages
{
    // This block is all zeros; the fallback block gets a pattern because its content is compared
    // after the copy.
    juce::MemoryBlock bootloaderBytes { (size_t) PavonaRecoveryUtility::bootloaderSize, true };
    juce::MemoryBlock fallbackBytes { (size_t) PavonaRecoveryUtility::fallbackLoaderSize, true };

    GeneratedImages()
    {
        // Neighbouring bytes differ, and values wrap at 256: byte 19 is 247 and byte 20 is 260,
        // cut to 4.
        for (size_t i = 0; i < fallbackBytes.getSize(); ++i)
            fallbackBytes[i] = (char) (i * 13);
        PavonaRecoveryUtility::useImagesForTests (
            { bootloaderBytes.getData(), (int) bootloaderBytes.getSize(), "pavona_XiP_BEE_1_0_3_b1766a8.bin" },
            { fallbackBytes.getData(), (int) fallbackBytes.getSize(), "pavona_SerialLoader_1_0_78e7902.bin" });
    }
    // A destructor's body runs before the members are freed, so the images are withdrawn while
    // their bytes still exist.
    ~GeneratedImages() { PavonaRecoveryUtility::useImagesForTests ({}, {}); }
};

/** Keeps the image once size bytes of it have landed in the volume, then
    removes the volume, as the instrument does when it restarts. */
std::thread restartWhenCopied (juce::File volume, const juce::String& name, juce::int64 size, juce::MemoryBlock& landed)
{
    // The volume and name are copied because the thread outlives this call. The landed block is
    // held by reference: the caller must keep it alive and join before reading it.
    return std::thread (
        [volume, name, size, &landed]
        {
            const auto end = juce::Time::getMillisecondCounter() + 30000;
            while (volume.getChildFile (name).getSize() < size && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            // The bytes have to be read first, since the next line deletes the file with its
            // volume.
            volume.getChildFile (name).loadFileAsData (landed);
            volume.deleteRecursively();
        });
}
} // namespace

TEST_F (PavonaRecoveryUtilityTest, TheFallbackImageLandsUnderItsNameAndTheRestartIsTimed)
{
    GeneratedImages images;
    LogLineRecorder log;
    const auto v = volume (rootB, "LUMO2FALLBK");
    juce::MemoryBlock landed;
    // Started before the update, which does not return until the volume goes or its wait runs out.
    // The size must match the image: a smaller one could remove the volume in mid-copy, a larger
    // one would hold the thread to its 30-second limit.
    auto instrument = restartWhenCopied (v, "pavona_SerialLoader_1_0_78e7902.bin", 33448, landed);

    EXPECT_TRUE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2FALLBK", PavonaRecoveryUtility::fallbackLoader));
    instrument.join();
    EXPECT_EQ (images.fallbackBytes, landed);
    // Exactly one second, because the volume is expected to be gone at the first look after the
    // copy.
    EXPECT_EQ (1, log.count ("Device restarted in 1 seconds."));
}

TEST_F (PavonaRecoveryUtilityTest, ABuildWithoutImagesCopiesNothingAndSaysWhy)
{
    // Whether or not this build carries them.
    PavonaRecoveryUtility::useNoImagesForTests();
    EXPECT_FALSE (PavonaRecoveryUtility::hasCarriedImages());

    LogLineRecorder log;
    // With the volume present, the refusal can only come from the absent images.
    const auto v = volume (rootA, "LUMO2UPDATE");
    EXPECT_FALSE (PavonaRecoveryUtility::updateIfNeeded ("LUMO2UPDATE", PavonaRecoveryUtility::bootloader));
    EXPECT_EQ (0, v.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    EXPECT_EQ (
        1,
        log.count ("this build carries no recovery images (pavona_XiP_BEE_1_0_3_b1766a8.bin); nothing was copied to " +
                   v.getFullPathName()))
        << log.text();
}

TEST_F (PavonaRecoveryUtilityTest, StoppingTheThreadEndsTheRestartWaitWithoutKillingIt)
{
    // An instrument that takes the image but never restarts: its volume stays.
    LogLineRecorder log;
    const auto target = volume (rootA, "LUMO2UPDATE").getChildFile ("loader.bin");

    // The update runs on a juce::Thread so that stopThread can ask it to end.
    struct RecoveryThread : juce::Thread
    {
        RecoveryThread() : juce::Thread ("DfuCheckThread") {}
        void run() override { result = PavonaRecoveryUtility::updateIfNeeded ("LUMO2UPDATE", testImage); }
        // Starts as true, so the false expected below shows that run() stored a refusal. It is
        // atomic because the worker writes it and the test reads it.
        std::atomic<bool> result { true };
    } thread;
    thread.startThread();

    // The full size shows that the image has arrived, so the stop below meets the wait for the
    // restart and not the copy.
    ASSERT_TRUE (
        MessageLoopWait::until ([&] { return target.getSize() == (juce::int64) sizeof (testImageBytes); }, 30000));
    juce::Thread::sleep (1500); // well inside the fifteen seconds of waiting

    const auto stopping = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (thread.stopThread (2000)); // false would mean it was killed
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopping, 2000.0);
    EXPECT_FALSE (thread.result.load());
    EXPECT_TRUE (MessageLoopWait::until (
        [&] { return log.count ("Stopped waiting for the device to restart: the thread is stopping") == 1; }, 5000))
        << log.text();
    EXPECT_EQ (0, log.count ("Device restarted"));
}
