/*
 * Runs check-layers.sh on small throwaway trees and on the real sources, and compares its exit
 * code and output with the expected verdict. Three of the tests go through expectVerdicts, which
 * writes one file per case and lets the caller's function build the line under test, so one table
 * form covers includes, calls and system headers. The last test builds its own trees, because it
 * needs two source files and a rank map together.
 */
#include "support/ScriptRun.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace
{
ScriptRun runLayeringCheck (const juce::File& root)
{
    return ScriptRun::of (LUMO2_SCRIPTS_DIR, "check-layers.sh", root);
}

/** A file alone in a tree, the text on its second line, and whether the
    check lets it pass. */
struct Case
{
    // Relative to the scratch root. Its folders decide which rules apply, and for exceptions the
    // file's own name counts too.
    const char* file;
    // Only the part that varies: secondLine turns it into a whole include or statement.
    const char* text;
    bool allowed;
};

/** Runs the check on each case's tree and expects its verdict; a refusal
    names the file's second line. */
void expectVerdicts (std::initializer_list<Case> cases, const std::function<juce::String (const char*)>& secondLine)
{
    for (const auto& c : cases)
    {
        // A fresh folder for each case, so a file from a refused case cannot fail the next one.
        TemporaryHome scratch;
        const auto file = scratch.getFolder().getChildFile (c.file);
        // A failed ASSERT returns from expectVerdicts, so the remaining cases of that call are not
        // run.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // The header named in the line is never created, so the verdict has to come from the text
        // and the file's path.
        const auto text = "#pragma once\n" + secondLine (c.text) + "\n#include <vector>\n";
        ASSERT_TRUE (file.replaceWithText (text));
        const auto result = runLayeringCheck (scratch.getFolder());
        EXPECT_EQ (result.exitCode == 0, c.allowed) << c.file << ":\n" << text << "\n" << result.output;
        if (! c.allowed)
        {
            // The exit code alone could also come from a script that failed to run, so the output
            // must point at the cause: src/platform/A.cpp including foundation/B.h has to give
            // src/platform/A.cpp:2.
            EXPECT_TRUE (result.output.contains (juce::String (c.file) + ":2")) << result.output;
        }
    }
}
} // namespace

TEST (LayeringCheckTest, TheSourceTreeFollowsTheLayers)
{
    // The parent of the scripts folder is the project's root, so this run judges the real sources.
    const auto result = runLayeringCheck (juce::File (LUMO2_SCRIPTS_DIR).getParentDirectory());
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

TEST (LayeringCheckTest, EachRuleIsEnforced)
{
    expectVerdicts (
        {
            { "src/platform/A.cpp", "platform/B.h", true },
            { "src/platform/A.cpp", "foundation/B.h", false },
            { "src/foundation/A.h", "platform/B.h", true },
            { "src/foundation/A.h", "device/state/LumoMode.h", false },
            { "src/foundation/A.h", "content/library/B.h", false },
            { "src/foundation/A.h", "ui/framework/B.h", false },
            { "src/foundation/A.h", "app/B.h", false },
            { "src/device/link/A.h", "content/records/B.h", true },
            { "src/device/link/A.h", "app/LumoAppProperties.h", false },
            { "src/device/instances/A.cpp", "export/SongExport.h", false },
            { "src/app/A.cpp", "export/SongExport.h", true },
            { "src/content/library/A.cpp", "ui/framework/B.h", false },
            { "src/firmware/A.cpp", "app/B.h", false },
            { "src/ui/framework/A.h", "device/link/B.h", true },
            { "src/ui/framework/A.h", "app/LumoAppProperties.h", false },
            { "src/ui/framework/A.cpp", "ui/framework/B.h", true },
            { "src/ui/framework/A.cpp", "ui/library/B.h", false },
            { "src/ui/framework/A.cpp", "ui/firmware/B.h", false },
            { "src/ui/framework/A.cpp", "ui/B.h", false },
            { "src/ui/home/A.cpp", "ui/library/B.h", true },
            { "src/ui/flavours/A.cpp", "ui/settings/B.h", true },
            { "src/app/A.cpp", "ui/framework/B.h", true },
            { "fuzz/AFuzz.cpp", "device/link/B.h", true },
            { "fuzz/AFuzz.cpp", "ui/framework/B.h", false },
            { "benchmarks/ABenchmark.cpp", "app/B.h", false },
            { "benchmarks/ABenchmark.cpp", "ui/library/B.h", true },
            { "benchmarks/ABenchmark.cpp", "ui/home/B.h", true },
            // Rooms of one folder are ranked too: an include upward, which
            // would close a cycle, fails; one downward passes.
            { "src/device/link/A.cpp", "device/protocol/B.h", false },
            { "src/device/link/A.cpp", "firmware/B.h", false },
            { "src/device/state/A.h", "device/instances/B.h", false },
            { "src/content/library/A.cpp", "content/editbuffer/B.h", false },
            { "src/content/library/A.cpp", "device/instances/B.h", false },
            { "src/audio/engine/A.cpp", "audio/sampling/B.h", false },
            { "src/ui/settings/A.cpp", "ui/home/B.h", false },
            { "src/device/instances/A.cpp", "content/library/B.h", true },
            { "src/device/instances/A.cpp", "firmware/B.h", true },
            { "src/content/editbuffer/A.cpp", "content/library/B.h", true },
            { "src/audio/sampling/A.cpp", "audio/engine/B.h", true },
            // An exception names the file and the header, nothing more.
            { "src/device/link/Comm.h", "firmware/FirmwareUpdateProperties.h", true },
            { "src/device/link/Comm.h", "firmware/FirmwareInstaller.h", false },
            { "src/device/link/SendEvent.h", "firmware/FirmwareUpdateProperties.h", false },
            // A room without a rank, on either side, fails.
            { "src/device/cache/A.cpp", "device/link/B.h", false },
            { "src/device/link/A.cpp", "device/cache/B.h", false },
            // Headers of no room are not looked at.
            { "src/firmware/A.cpp", "BinaryData.h", true },
            { "benchmarks/ABenchmark.cpp", "support/B.h", true },
        },
        [] (const char* include) { return juce::String ("  #  include \"") + include + "\" // why"; });
}

TEST (LayeringCheckTest, ViewsReachTheMessageThreadOnlyThroughAPoster)
{
    // Here the text is a statement and the folder decides: callOnMessageThread is refused in
    // src/ui/home but passes in src/app, and callAsync is refused in src/ui/framework but passes
    // in src/content/library.
    expectVerdicts (
        {
            { "src/ui/home/A.cpp", "callOnMessageThread ([] {});", false },
            { "src/ui/framework/A.h", "juce::MessageManager::callAsync ([] {});", false },
            { "src/ui/home/A.cpp", "poster.runOrPost ([] {});", true },
            { "src/app/A.cpp", "callOnMessageThread ([] {});", true },
            { "src/content/library/A.cpp", "juce::MessageManager::callAsync ([] {});", true },
        },
        [] (const char* call) { return juce::String ("    ") + call; });
}

TEST (LayeringCheckTest, OsHeadersStayInPlatformButWhereListed)
{
    // A listing holds for one file and one header: sys/stat.h is refused in
    // src/content/library/A.cpp and accepted in MediaManager.cpp beside it, which still may not
    // include unistd.h.
    expectVerdicts (
        {
            { "src/platform/A.cpp", "sys/stat.h", true },
            { "src/content/library/A.cpp", "sys/stat.h", false },
            { "src/ui/home/A.cpp", "termios.h", false },
            { "src/foundation/A.h", "pthread.h", false },
            { "src/app/A.cpp", "unistd.h", false },
            { "fuzz/AFuzz.cpp", "fcntl.h", false },
            { "src/content/library/MediaManager.cpp", "sys/stat.h", true },
            { "src/content/library/MediaManager.cpp", "unistd.h", false },
            { "benchmarks/ABenchmark.cpp", "unistd.h", true },
            { "src/app/A.cpp", "csignal", true },
        },
        [] (const char* header) { return juce::String ("#include <") + header + ">"; });
}

TEST (LayeringCheckTest, ATreeWithItsOwnMapIsCheckedAgainstItAndAnUnneededExceptionFails)
{
    // A complete small map: low has rank 1 and high rank 2, so a file in low may not include from
    // high, except Up.cpp, which is granted high/B.h.
    const auto map = "<!-- ranks -->\n| rank | room | holds |\n|---|---|---|\n| 1 | `low` | x |\n| 2 | `high` | y |\n"
                     "<!-- end ranks -->\n<!-- exceptions -->\n| file | includes | why |\n|---|---|---|\n"
                     "| `src/low/Up.cpp` | `high/B.h` | z |\n<!-- end exceptions -->\n";
    struct Tree
    {
        const char* upIncludes;
        const char* otherIncludes;
        bool allowed;
        const char* named;
    };
    for (const auto& t : { Tree { "high/B.h", "low/B.h", true, "" },
                           Tree { "low/B.h", "low/B.h", false, "lets src/low/Up.cpp include high/B.h" },
                           Tree { "high/B.h", "high/B.h", false, "src/low/Other.cpp:1" } })
    {
        TemporaryHome scratch;
        const auto root = scratch.getFolder();
        // No src/high folder is made, so the script can know that room only from the map.
        ASSERT_TRUE (root.getChildFile ("docs").createDirectory() && root.getChildFile ("src/low").createDirectory());
        ASSERT_TRUE (root.getChildFile ("docs/ARCHITECTURE.md").replaceWithText (map));
        ASSERT_TRUE (root.getChildFile ("src/low/Up.cpp")
                         .replaceWithText (juce::String ("#include \"") + t.upIncludes + "\"\n"));
        ASSERT_TRUE (root.getChildFile ("src/low/Other.cpp")
                         .replaceWithText (juce::String ("#include \"") + t.otherIncludes + "\"\n"));
        const auto result = runLayeringCheck (root);
        EXPECT_EQ (result.exitCode == 0, t.allowed) << t.upIncludes << ", " << t.otherIncludes << "\n" << result.output;
        // Compares the wording as well as the exit code, so a tree refused for another reason does
        // not pass.
        EXPECT_TRUE (result.output.contains (t.named)) << result.output;
    }
}
