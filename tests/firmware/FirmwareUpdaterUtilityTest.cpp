#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "firmware/FirmwareUpdaterService.h"
#include "firmware/NxpUpdaterUtility.h"
#include "support/StandInTool.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace
{
struct FirmwareUpdaterUtilityTest : ::testing::Test
{
    TemporaryHome home;
    juce::File folder = home.getFolder().getChildFile ("tools");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }

    // Runs the tool without arguments and gathers its lines. The callback holds a reference to the
    // local list, so it relies on the lines being delivered before executeCommand() returns.
    static juce::StringArray runAndCollect (FirmwareUpdaterUtility& updater, int& exitCode)
    {
        juce::StringArray lines;
        exitCode = updater.executeCommand ({}, [&] (const juce::String& line) { lines.add (line); });
        return lines;
    }

    // Keeps the permission bits and drops the file type, so 0100755 becomes 0755. A failed stat
    // gives -1, which has every bit set and would pass a test for execute bits, so callers assert
    // first that the file exists.
    static int modeOf (const juce::File& f)
    {
        struct stat info;
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }
};
} // namespace

// Both \r and \n end a line, so "a\r\nb\n" gives an empty line between "a" and "b", and "\r\r\n"
// gives three empty ones. Text after the last line end is not passed on: "a\nb" yields just "a".
TEST_F (FirmwareUpdaterUtilityTest, ToolOutputIsPassedOnLineByLine)
{
    const struct
    {
        const char* printed;
        juce::StringArray lines;
    } cases[] = {
        { "a\\r\\nb\\n", { "a", "", "b" } },
        { "a\\nb", { "a" } },
        { "\\r\\r\\n", { "", "", "" } },
        { "", {} },
    };
    CapsenseUpdaterUtility updater;
    // Switches the spacing off, so that the runs below follow each other without a wait.
    updater.minTimeBetweenCommands = 0;
    for (const auto& c : cases)
    {
        // Exit code 3 is neither success nor the -1 of a tool that could not run, so finding it
        // again shows that the tool's own code is passed back.
        StandInTool tool (folder.getChildFile ("print"), juce::String ("printf '") + c.printed + "'; exit 3");
        updater.updaterFile = tool.getFile();
        int exitCode = 0;
        EXPECT_EQ (c.lines, runAndCollect (updater, exitCode)) << c.printed;
        EXPECT_EQ (3, exitCode);
    }

    // Lines arrive as they are printed, not when the tool ends; a long line
    // crosses the 1024-byte reads whole.
    StandInTool chatty (folder.getChildFile ("chatty"), "printf 'first\\n'; sleep 1; printf '%02000d\\n' 5; exit 0");
    updater.updaterFile = chatty.getFile();
    double firstAt = 0, endedAt = 0;
    juce::StringArray lines;
    EXPECT_EQ (0, updater.executeCommand ({},
                                          [&] (const juce::String& line)
                                          {
                                              // Notes the time of the first line only; the later
                                              // line must not overwrite it.
                                              if (lines.isEmpty())
                                                  firstAt = juce::Time::getMillisecondCounterHiRes();
                                              lines.add (line);
                                          }));
    endedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (2, lines.size());
    // The format %02000d pads the 5 with zeros to 2000 characters, which is more than one read of
    // 1024 can hold.
    EXPECT_EQ (2000, lines[1].length());
    // The tool sleeps for a second after its first line. Had the lines been held back until the
    // end, the two times would be almost equal; half a second leaves room for a slow machine.
    EXPECT_GE (endedAt - firstAt, 500.0);
}

TEST_F (FirmwareUpdaterUtilityTest, RunsAreSpacedAndAMissingToolGivesMinusOne)
{
    CapsenseUpdaterUtility updater;
    juce::StringArray logged;
    updater.onLog = [&] (const juce::String& line) { logged.add (line); };

    // A missing tool is still logged with its command line before the call returns -1.
    updater.updaterFile = folder.getChildFile ("not-there");
    EXPECT_EQ (-1, updater.executeCommand ({ "x" }, {}));
    EXPECT_EQ (juce::String ("Executing: ") + updater.updaterFile.getFullPathName() + " x", logged[0]);

    StandInTool tool (folder.getChildFile ("quick"), "exit 0");
    updater.updaterFile = tool.getFile();
    juce::Thread::sleep (updater.minTimeBetweenCommands); // past the spacing of the run above
    const auto first = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (0, updater.executeCommand ({ "one", "", "two words" }, {}));
    // Lets 300 ms go by before the second run. That run has to end at least 1280 ms after the
    // first began, so the call itself lasts about 980 ms, nearly all of it waiting, because the
    // tool exits at once.
    while (juce::Time::getMillisecondCounterHiRes() < first + 300)
        juce::Thread::sleep (5);
    EXPECT_EQ (0, updater.executeCommand ({}, {}));
    const auto second = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GE (second - first, 1300.0 - 20.0);

    // Arguments reach the tool as given, an empty one and blanks included.
    ASSERT_EQ (2u, tool.runs().size());
    EXPECT_EQ ((juce::StringArray { "one", "", "two words" }), tool.runs()[0]);
}

TEST_F (FirmwareUpdaterUtilityTest, AToolThatHangsIsEndedAtItsTimeLimitOrWhenTheApplicationQuits)
{
    // A hung tool may be silent, keep printing or close its output first:
    // either way the limit and the quit request end it.
    StandInTool silent (folder.getChildFile ("hangs"), "exec sleep 60");
    // Prints about every 10 ms, so there is nearly always output to read. A limit looked at only
    // when the tool is quiet would not be reached.
    StandInTool chatty (folder.getChildFile ("chatters"), "while :; do echo busy; sleep 0.01; done");
    // Closes both output streams and then sleeps on, so the end of the output must not be taken
    // for the end of the tool.
    StandInTool closed (folder.getChildFile ("closes"), "echo done; exec >&- 2>&-; exec sleep 60");
    struct Case
    {
        const char* what;
        const StandInTool& tool;
        int limitMs;
        bool quitting;
    };
    // In the time limit cases the tool has 300 ms and no quit comes. In the others the limit is
    // ten minutes, far beyond the 20 seconds allowed below, so only the quit request can end the
    // tool in time.
    for (const auto& c :
         { Case { "silent, time limit", silent, 300, false }, Case { "silent, quitting", silent, 10 * 60 * 1000, true },
           Case { "printing, time limit", chatty, 300, false },
           Case { "printing, quitting", chatty, 10 * 60 * 1000, true },
           Case { "output closed, time limit", closed, 300, false },
           Case { "output closed, quitting", closed, 10 * 60 * 1000, true } })
    {
        SCOPED_TRACE (c.what);
        CapsenseUpdaterUtility updater;
        updater.updaterFile = c.tool.getFile();
        updater.toolTimeLimitMs = c.limitMs;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Atomic because the quitter thread writes it while executeCommand() asks for it through
        // shouldEndTool.
        std::atomic<bool> quit { false };
        updater.shouldEndTool = [&] { return quit.load(); };
        std::thread quitter (
            [&]
            {
                juce::Thread::sleep (300);
                quit = c.quitting;
            });
        // Expected and not asserted: leaving the function here would destroy a thread that has not
        // been joined, which ends the program.
        EXPECT_EQ (-1, updater.executeCommand ({}, {}));
        quitter.join();
        // Well under the 60 seconds the silent tools would sleep, so passing means that the tool
        // was ended and not waited out.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
    }
}

// The two tools take the same two arguments in opposite order: port then file for CapSense, file
// then port for the ESP32. Swapping them would still start the tool, so the recorded arguments are
// compared exactly.
TEST_F (FirmwareUpdaterUtilityTest, EachUpdaterRunsItsToolWithItsArgumentOrder)
{
    const auto file = folder.getChildFile ("image.cyacd");
    ASSERT_TRUE (file.replaceWithText ("firmware"));
    const auto zip = folder.getChildFile ("radio.zip");
    ASSERT_TRUE (zip.replaceWithText ("firmware"));

    CapsenseUpdaterUtility capsense;
    StandInTool capsenseTool (folder.getChildFile ("capsense-tool"), "exit 0");
    capsense.updaterFile = capsenseTool.getFile();
    EXPECT_TRUE (capsense.performUpdate ("/dev/ttyACM0", file, nullptr));
    EXPECT_EQ ((juce::StringArray { "/dev/ttyACM0", file.getFullPathName() }), capsenseTool.runs().at (0));

    Esp32UpdaterUtility esp32;
    StandInTool espTool (folder.getChildFile ("esp-tool"), "echo failing; exit 1");
    esp32.updaterFile = espTool.getFile();
    juce::StringArray logged;
    esp32.onLog = [&] (const juce::String& line) { logged.add (line); };
    EXPECT_FALSE (esp32.performUpdate ("/dev/ttyACM0", zip, nullptr));
    EXPECT_EQ ((juce::StringArray { zip.getFullPathName(), "/dev/ttyACM0" }), espTool.runs().at (0));
    // What the tool prints goes to onLog, even when the tool fails.
    EXPECT_TRUE (logged.contains ("failing"));

    // No file, a link in its place, no tool, or a stop request: nothing runs.
    EXPECT_FALSE (esp32.performUpdate ("p", folder.getChildFile ("missing.zip"), nullptr));
    const auto link = folder.getChildFile ("linked.zip");
    ASSERT_TRUE (zip.createSymbolicLink (link, true));
    EXPECT_FALSE (esp32.performUpdate ("p", link, nullptr));
    esp32.updaterFile = folder.getChildFile ("missing-tool");
    EXPECT_FALSE (esp32.performUpdate ("p", zip, nullptr));
    // A thread that is never started but already has its exit flag set, so performUpdate() meets a
    // stop request from the beginning.
    struct Stopped : juce::Thread
    {
        Stopped() : juce::Thread ("stopped") { signalThreadShouldExit(); }
        void run() override {}
    } stopped;
    // Puts the working tool back, so the stop request is the one reason left for not running it.
    esp32.updaterFile = espTool.getFile();
    EXPECT_FALSE (esp32.performUpdate ("p", zip, &stopped));
    // Still the single run from the argument check above; none of the four refused calls started
    // the tool.
    EXPECT_EQ (1u, espTool.runs().size());

    const NxpUpdaterUtility nxp;
    // Relevance goes by the extension, and upper and lower case count as different.
    const struct
    {
        const FirmwareUpdaterUtility& updater;
        const char* name;
        bool relevant;
    } relevance[] = {
        { capsense, "a.cyacd", true }, { capsense, "a.CYACD", false }, { esp32, "a.zip", true },
        { esp32, "a.ZIP", false },     { esp32, "a.bin", false },      { nxp, "a.bin", true },
    };
    for (const auto& r : relevance)
        EXPECT_EQ (r.relevant, r.updater.isRelevantFirmware (folder.getChildFile (r.name))) << r.name;

    EXPECT_EQ (juce::String ("Capsense Bootloader"), capsense.name);
    EXPECT_EQ (juce::String ("capsense/pavona_capsense_bootloader_mac_intel"), capsense.updaterPath);
    EXPECT_EQ (juce::String ("nuvrasol_esp32_programmer/nuvrasol_esp32v4_programmer"), esp32.updaterPath);
    EXPECT_FALSE (capsense.isDfuRequired());
    EXPECT_TRUE (nxp.isDfuRequired());
    EXPECT_FALSE (nxp.requiresUpdaterFile());
}

// Covers unpacking over existing files, the execute permission of launchers, the errors for
// packages that cannot be had, and an empty archive. The order matters in places: "mine" must be
// on disk before the first extraction and is read back after the second.
TEST_F (FirmwareUpdaterUtilityTest, ToolPackagesUnpackIntoTheUtilitiesFolder)
{
    juce::ValueTree runtime ("PavonaType");
    FirmwareUpdaterService service (folder, runtime);

    // An existing file of package 1 is kept, even when the package holds another version of it.
    const auto dfuFolder = folder.getChildFile ("dfu-util-mac");
    ASSERT_TRUE (dfuFolder.createDirectory().wasOk());
    ASSERT_TRUE (dfuFolder.getChildFile ("libusb-1.0.0.dylib").replaceWithText ("mine"));
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil).wasOk());
    const auto launcher = dfuFolder.getChildFile ("dfu-util");
    ASSERT_TRUE (launcher.existsAsFile());
    // Octal 0111 covers the execute bits of owner, group and others; the launcher, which has no
    // extension, must have all three.
    EXPECT_EQ (0111, modeOf (launcher) & 0111);
    EXPECT_EQ (0, modeOf (dfuFolder.getChildFile ("libusb-1.0.0.dylib")) & 0111)
        << "a file with an extension keeps its mode";

    // replaceWithText() writes "\r\n" line ends by default. Passing "\n" keeps the text as given,
    // which the exact comparison after the second extraction needs.
    ASSERT_TRUE (launcher.replaceWithText ("#!/bin/sh\necho mine\n", false, false, "\n"));
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil).wasOk());
    EXPECT_EQ (juce::String ("#!/bin/sh\necho mine\n"), launcher.loadFileAsString());
    EXPECT_EQ (juce::String ("mine"), dfuFolder.getChildFile ("libusb-1.0.0.dylib").loadFileAsString());

    // The ESP32 programmer's files are rewritten at every start.
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::esp32Programmer).wasOk());
    const auto programmer = folder.getChildFile ("nuvrasol_esp32_programmer/nuvrasol_esp32v4_programmer");
    // Read after the first extraction, so it is the package's own content. Finding it again after
    // "changed" was written proves that the file was replaced, unlike those of dfuUtil.
    const auto original = programmer.loadFileAsString();
    ASSERT_TRUE (programmer.replaceWithText ("changed"));
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::esp32Programmer).wasOk());
    EXPECT_EQ (original, programmer.loadFileAsString());

    // On this platform the ESP32 and CapSense launchers say so and fail.
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::capsense).wasOk());
    for (const auto& path :
         { "nuvrasol_esp32_programmer/nuvrasol_esp32v4_programmer", "capsense/pavona_capsense_bootloader_mac_intel" })
    {
        CapsenseUpdaterUtility updater;
        updater.updaterFile = folder.getChildFile (path);
        int exitCode = 0;
        const auto lines = runAndCollect (updater, exitCode);
        EXPECT_NE (0, exitCode) << path;
        // Stops the test unless there is exactly one line, since the next check reads the first.
        ASSERT_EQ (1, lines.size()) << path;
        EXPECT_TRUE (lines[0].contains ("not available on this platform")) << lines[0];
    }

    EXPECT_EQ (juce::String ("unknown utility requested"), service.extractFwUpdateUtility (5).getErrorMessage());
    EXPECT_EQ (juce::String ("unknown utility requested"), service.extractFwUpdateUtility (-1).getErrorMessage());
    // This build carries none of the maker's firmware: asked for anyway, it
    // is missing; only those packages may be left out by design.
    EXPECT_EQ (juce::String ("Unable to find utility"),
               service.extractFwUpdateUtility (FirmwareUpdaterService::deviceFirmware).getErrorMessage());
    EXPECT_EQ (juce::String ("Unable to find utility"),
               service.extractFwUpdateUtility (FirmwareUpdaterService::nxp).getErrorMessage());
    // Takes in the two numbers refused above, -1 and 5, which must not count as left out by
    // design.
    for (int kind = -1; kind <= 5; ++kind)
        EXPECT_EQ (kind == FirmwareUpdaterService::deviceFirmware || kind == FirmwareUpdaterService::nxp,
                   FirmwareUpdaterService::isUtilityLeftOutOfThisBuild (kind))
            << kind;

    juce::MemoryOutputStream empty;
    {
        // A builder without entries still writes a valid archive, so the error asked for below is
        // about having no files and not about unreadable data.
        juce::ZipFile::Builder builder;
        builder.writeToStream (empty, nullptr);
    }
    EXPECT_EQ (juce::String ("Zipped FW utility file is empty"),
               FirmwareUpdaterService::extractZippedData (empty.getData(), empty.getDataSize(),
                                                          folder.getChildFile ("e"), false)
                   .getErrorMessage());
}

TEST_F (FirmwareUpdaterUtilityTest, TheDfuLauncherRunsTheSystemTool)
{
    // The unpacked launcher hands over to the system's dfu-util, so without that program there is
    // nothing to run and the test is skipped instead of failed.
    if (! juce::File ("/usr/bin/dfu-util").existsAsFile())
        GTEST_SKIP() << "dfu-util is not installed";

    juce::ValueTree runtime ("PavonaType");
    FirmwareUpdaterService service (folder, runtime);
    ASSERT_TRUE (service.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil).wasOk());
    CapsenseUpdaterUtility updater;
    updater.updaterFile = folder.getChildFile ("dfu-util-mac/dfu-util");
    juce::StringArray lines;
    // Asking for the version needs no device. Exit code 0 and a first line starting with "dfu-util
    // " show that both the argument and the output pass through the launcher.
    EXPECT_EQ (0, updater.executeCommand ({ "--version" }, [&] (const juce::String& l) { lines.add (l); }));
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[0].startsWith ("dfu-util ")) << lines[0];
}
