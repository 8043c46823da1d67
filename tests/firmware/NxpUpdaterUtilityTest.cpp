#include "firmware/NxpUpdaterUtility.h"
#include "firmware/VolumeCopy.h"
#include "foundation/TemporaryHome.h"
#include "platform/VolumeRoots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    EXPECT_EQ ((juce::StringArray { "Looking for update drive named LUMO2UPDATE",
                                    "   found: " + first.getFullPathName(),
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
    EXPECT_EQ ((juce::StringArray { "Looking for update drive named LUMO2UPDATE", "   found: " + lower.getFullPathName(),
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

TEST_F (NxpUpdaterUtilityTest, ACopyThatOutlivesItsWaitIsEndedBeforeTheNextOne)
{
    // A copy from a pipe nobody writes to never ends by itself.
    const auto slow = image.getSiblingFile ("slow.bin");
    ASSERT_EQ (0, ::mkfifo (slow.getFullPathName().toRawUTF8(), 0600));
    const auto v = volume ("LUMO2UPDATE");

    EXPECT_FALSE (updater.performUpdate ({}, slow, nullptr));
    EXPECT_TRUE (logged.contains ("Nxp file copy timed out"));
    EXPECT_TRUE (VolumeCopy::isLingeringCopyRunning());

    EXPECT_TRUE (updater.performUpdate ({}, image, nullptr));
    EXPECT_FALSE (VolumeCopy::isLingeringCopyRunning());
    EXPECT_EQ (juce::String ("main image"), v.getChildFile ("main.bin").loadFileAsString());
}
