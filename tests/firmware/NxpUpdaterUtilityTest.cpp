#include "firmware/NxpUpdaterUtility.h"
#include "firmware/VolumeCopy.h"
#include "platform/VolumeRoots.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A volume root in a temporary HOME and an image to copy. */
struct NxpUpdaterUtilityTest : ::testing::Test
{
    TemporaryHome home;
    juce::File root = home.getFolder().getChildFile ("media");
    juce::File image = home.getFolder().getChildFile ("firmware/main.bin");
    NxpUpdaterUtility updater;
    juce::StringArray logged;

    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory().wasOk());
        ASSERT_TRUE (image.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (image.replaceWithText ("main image"));
        VolumeRoots::set ({ root });
        updater.onLog = [this] (const juce::String& line) { logged.add (line); };
    }

    void TearDown() override { VolumeRoots::set ({}); }

    juce::File volume (const juce::String& name)
    {
        const auto v = root.getChildFile (name);
        v.createDirectory();
        return v;
    }
};
} // namespace

TEST_F (NxpUpdaterUtilityTest, CopiesTheImageOntoTheFirstUpdateVolume)
{
    volume ("OTHER");
    const auto first = volume ("LUMO2UPDATE");
    volume ("LUMO2UPDATE 1");

    EXPECT_TRUE (updater.performUpdate ("/dev/ttyACM0", image, nullptr));
    EXPECT_EQ (juce::String ("main image"), first.getChildFile ("main.bin").loadFileAsString());
    EXPECT_FALSE (root.getChildFile ("LUMO2UPDATE 1/main.bin").exists());
    EXPECT_EQ (
        (juce::StringArray { "Looking for update drive named LUMO2UPDATE", "   found: " + first.getFullPathName(),
                             "Copying new nxp file main.bin to " + first.getFullPathName(),
                             "Waiting for nxp file copy to finish", "Copying new nxp file succeeded" }),
        logged);
}

TEST_F (NxpUpdaterUtilityTest, WithoutAnUpdateVolumeOrAnImageNothingIsCopied)
{
    const auto lower = volume ("lumo2update");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (juce::File(), updater.findDeviceRoot (100, 3));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 300.0 - 20.0);
    EXPECT_EQ (
        (juce::StringArray { "Looking for update drive named LUMO2UPDATE", "   found: " + lower.getFullPathName(),
                             "   found: " + lower.getFullPathName(), "   found: " + lower.getFullPathName(),
                             "could not find a volume called : LUMO2UPDATE" }),
        logged);

    logged.clear();
    EXPECT_FALSE (updater.performUpdate ({}, image, nullptr));
    EXPECT_TRUE (logged.contains ("could not find a volume called : LUMO2UPDATE"));

    const auto v = volume ("LUMO2UPDATE");
    logged.clear();
    EXPECT_FALSE (updater.performUpdate ({}, image.getSiblingFile ("missing.bin"), nullptr));
    EXPECT_EQ ((juce::StringArray { "missing.bin does not exist or update was cancelled" }), logged);
    EXPECT_EQ (0, v.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
}

TEST_F (NxpUpdaterUtilityTest, AnImageThatIsALinkIsNeverCopied)
{
    const auto outside = home.getFolder().getChildFile ("outside.bin");
    ASSERT_TRUE (outside.replaceWithText ("not this update's image"));
    const auto v = volume ("LUMO2UPDATE");
    for (const auto& pointsTo : { outside, juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (pointsTo.getFullPathName());
        const auto link = image.getSiblingFile ("linked.bin");
        ASSERT_TRUE (pointsTo.createSymbolicLink (link, true));
        EXPECT_FALSE (updater.performUpdate ({}, link, nullptr));
        // The copy itself refuses it too, whoever asks.
        int exitCode = -1;
        EXPECT_EQ (VolumeCopy::Outcome::notStarted,
                   VolumeCopy::run (link, v.getChildFile ("linked.bin"), 1000, exitCode));
        EXPECT_EQ (0, v.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    }
}

TEST_F (NxpUpdaterUtilityTest, ALockAnotherAccountHoldsInTheSharedTemporaryFolderKeepsNoCopyOff)
{
    const auto target = volume ("LUMO2UPDATE").getChildFile ("main.bin");
    // Where any account could create and hold a target's lock by its name.
    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("lumo2-volume-copy-" +
                                           juce::String::toHexString (target.getFullPathName().hashCode64()) + ".lock");
    const int held = ::open (shared.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    int exitCode = -1;
    EXPECT_EQ (VolumeCopy::Outcome::ended, VolumeCopy::run (image, target, 10000, exitCode));
    EXPECT_EQ (0, exitCode);
    EXPECT_EQ (juce::String ("main image"), target.loadFileAsString());
    ::close (held);
    shared.deleteFile();
}

TEST_F (NxpUpdaterUtilityTest, ACopyThatFailsIsAFailureEvenWhenItLeftAFile)
{
    // cp creates the target, then fails reading this source: a truncated
    // image is left on the volume.
    const juce::File unreadable ("/proc/self/mem");
    const auto v = volume ("LUMO2UPDATE");
    EXPECT_FALSE (updater.performUpdate ({}, unreadable, nullptr));
    EXPECT_TRUE (v.getChildFile ("mem").existsAsFile());
    EXPECT_TRUE (logged.contains ("Could not copy the new nxp file")) << logged.joinIntoString ("\n");
    EXPECT_FALSE (logged.contains ("Copying new nxp file succeeded"));
}

namespace
{
/** Reads a fifo as a slow volume takes an image: chunk bytes every pauseMs,
    once released. */
struct SlowReader
{
    SlowReader (const juce::File& fifo, int chunk, int pauseMs)
        : thread (
              [this, fifo, chunk, pauseMs]
              {
                  while (! released)
                      std::this_thread::sleep_for (std::chrono::milliseconds (5));
                  const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY);
                  std::vector<char> buffer ((size_t) chunk);
                  for (ssize_t n; fd >= 0 && (n = ::read (fd, buffer.data(), buffer.size())) > 0;)
                  {
                      bytes.insert (bytes.end(), buffer.data(), buffer.data() + n);
                      std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
                  }
                  if (fd >= 0)
                      ::close (fd);
              })
    {
    }

    ~SlowReader() { finish(); }

    std::vector<char> finish()
    {
        released = true;
        if (thread.joinable())
            thread.join();
        return bytes;
    }

    std::atomic<bool> released { false };
    std::vector<char> bytes;
    std::thread thread;
};

/** Writes the image to source and makes target a fifo that a SlowReader
    drains as a slow volume would. */
bool writeImageForASlowVolume (const juce::MemoryBlock& bytes, const juce::File& source, const juce::File& target)
{
    return source.replaceWithData (bytes.getData(), bytes.getSize()) &&
           ::mkfifo (target.getFullPathName().toRawUTF8(), 0600) == 0;
}

juce::MemoryBlock imageOfSize (int size)
{
    juce::MemoryBlock block ((size_t) size);
    auto* d = static_cast<uint8_t*> (block.getData());
    for (int i = 0; i < size; ++i)
        d[i] = (uint8_t) (i * 7 + i / 251);
    return block;
}
} // namespace

TEST_F (NxpUpdaterUtilityTest, AMainImageOnASlowVolumeArrivesWhole)
{
    // About two seconds for the image: a volume far slower than cp.
    const auto bytes = imageOfSize (955648);
    const auto big = image.getSiblingFile ("main.bin");
    const auto target = volume ("LUMO2UPDATE").getChildFile ("main.bin");
    ASSERT_TRUE (writeImageForASlowVolume (bytes, big, target));
    SlowReader reader (target, 65536, 140);
    reader.released = true;

    EXPECT_TRUE (updater.performUpdate ({}, big, nullptr)) << logged.joinIntoString ("\n");
    const auto landed = reader.finish();
    ASSERT_EQ (landed.size(), bytes.getSize());
    EXPECT_EQ (0, std::memcmp (landed.data(), bytes.getData(), bytes.getSize()));
}

TEST_F (NxpUpdaterUtilityTest, ACopyThatOutlivesItsWaitGoesOnAndIsNeverJoinedByASecondOne)
{
    const auto bytes = imageOfSize (300000);
    const auto big = image.getSiblingFile ("main.bin");
    const auto target = volume ("LUMO2UPDATE").getChildFile ("main.bin");
    ASSERT_TRUE (writeImageForASlowVolume (bytes, big, target));
    SlowReader reader (target, 65536, 20);

    // The volume takes nothing yet: the first wait runs out, the copy stays.
    int exitCode = -1;
    EXPECT_EQ (VolumeCopy::Outcome::timedOut, VolumeCopy::run (big, target, 300, exitCode));
    EXPECT_TRUE (VolumeCopy::isLingeringCopyRunning());
    // Another image is never written onto the same target meanwhile.
    const auto other = image.getSiblingFile ("other.bin");
    ASSERT_TRUE (other.replaceWithText ("other image"));
    EXPECT_EQ (VolumeCopy::Outcome::targetBusy, VolumeCopy::run (other, target, 300, exitCode));

    // The next attempt waits for that copy instead of starting a second.
    reader.released = true;
    EXPECT_EQ (VolumeCopy::Outcome::ended, VolumeCopy::run (big, target, 60000, exitCode));
    EXPECT_EQ (0, exitCode);
    EXPECT_FALSE (VolumeCopy::isLingeringCopyRunning());
    const auto landed = reader.finish();
    ASSERT_EQ (landed.size(), bytes.getSize());
    EXPECT_EQ (0, std::memcmp (landed.data(), bytes.getData(), bytes.getSize()));

    // A copy onto another target is not held up by the one before.
    const auto v = volume ("OTHER");
    EXPECT_EQ (VolumeCopy::Outcome::ended, VolumeCopy::run (other, v.getChildFile ("main.bin"), 60000, exitCode));
}

namespace
{
/** Another process of the program starts the copy of source onto target,
    which outlives its wait, and ends the ordinary way. */
void runAnEarlierStartOfTheCopy (const juce::File& source, const juce::File& target)
{
    ::setenv ("LUMO2_COPY_SOURCE", source.getFullPathName().toRawUTF8(), 1);
    ::setenv ("LUMO2_COPY_TARGET", target.getFullPathName().toRawUTF8(), 1);
    // A later start of the same user: the locks lie in the same cache folder.
    ::setenv ("LUMO2_COPY_CACHE", std::getenv ("XDG_CACHE_HOME"), 1);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (
        juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                            "--gtest_filter=NxpUpdaterUtilityTestChild.*", "--gtest_also_run_disabled_tests" },
        0));
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (0u, child.getExitCode());
}
} // namespace

// Run on its own by the test below, in a process of its own: starts a copy
// that outlives its wait, then ends the process the ordinary way.
TEST (NxpUpdaterUtilityTestChild, DISABLED_StartsASlowCopyAndEnds)
{
    int exitCode = -1;
    const juce::File source (juce::SystemStats::getEnvironmentVariable ("LUMO2_COPY_SOURCE", {}));
    const juce::File target (juce::SystemStats::getEnvironmentVariable ("LUMO2_COPY_TARGET", {}));
    ::setenv ("XDG_CACHE_HOME", std::getenv ("LUMO2_COPY_CACHE"), 1);
    EXPECT_EQ (VolumeCopy::Outcome::timedOut, VolumeCopy::run (source, target, 100, exitCode));
}

TEST_F (NxpUpdaterUtilityTest, ACopyStillWritingWhenTheApplicationEndsIsLetFinish)
{
    const auto bytes = imageOfSize (300000);
    const auto big = image.getSiblingFile ("main.bin");
    const auto target = volume ("LUMO2UPDATE").getChildFile ("main.bin");
    ASSERT_TRUE (writeImageForASlowVolume (bytes, big, target));
    // About a second for the image: it still arrives after the process that
    // started the copy has ended, static clean-up included.
    SlowReader reader (target, 65536, 200);
    reader.released = true;

    runAnEarlierStartOfTheCopy (big, target);

    const auto landed = reader.finish();
    ASSERT_EQ (landed.size(), bytes.getSize());
    EXPECT_EQ (0, std::memcmp (landed.data(), bytes.getData(), bytes.getSize()));
}

namespace
{
/** The id of the running process whose arguments are these, or 0. */
pid_t processRunning (const std::vector<std::string>& arguments)
{
    for (const auto& folder : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream in ((folder.getFullPathName() + "/cmdline").toStdString(), std::ios::binary);
        std::vector<std::string> found;
        for (std::string argument; std::getline (in, argument, '\0');)
            found.push_back (argument);
        if (found == arguments)
            return (pid_t) folder.getFileName().getIntValue();
    }
    return 0;
}
} // namespace

TEST_F (NxpUpdaterUtilityTest, ACopyAnEarlierStartLeftWritingHasASessionOfItsOwnAndNoSecondCopyJoinsIt)
{
    const auto bytes = imageOfSize (300000);
    const auto big = image.getSiblingFile ("main.bin");
    const auto target = volume ("LUMO2UPDATE").getChildFile ("main.bin");
    ASSERT_TRUE (writeImageForASlowVolume (bytes, big, target));
    SlowReader reader (target, 65536, 20); // takes nothing until released

    runAnEarlierStartOfTheCopy (big, target);
    const auto cp =
        processRunning ({ "cp", "-P", big.getFullPathName().toStdString(), target.getFullPathName().toStdString() });
    ASSERT_NE (cp, 0);
    EXPECT_NE (::getsid (cp), ::getsid (0)) << "a hang-up or interrupt of this session would end the copy";

    // This start knows nothing of that copy: its lock refuses a second one.
    int exitCode = -1;
    EXPECT_EQ (VolumeCopy::Outcome::targetBusy, VolumeCopy::run (big, target, 300, exitCode));
    EXPECT_FALSE (VolumeCopy::isLingeringCopyRunning());

    const auto landed = reader.finish();
    ASSERT_EQ (landed.size(), bytes.getSize());
    EXPECT_EQ (0, std::memcmp (landed.data(), bytes.getData(), bytes.getSize()));
}
