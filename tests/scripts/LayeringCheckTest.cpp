#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace
{
struct CheckResult
{
    int exitCode = -1;
    juce::String output;
};

CheckResult runLayeringCheck (const juce::File& root)
{
    juce::ChildProcess process;
    const juce::StringArray args { "bash", LUMO2_SCRIPTS_DIR "/check-layers.sh", root.getFullPathName() };
    CheckResult result;
    if (! process.start (args))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

/** A file alone in a tree, the text on its second line, and whether the
    check lets it pass. */
struct Case
{
    const char* file;
    const char* text;
    bool allowed;
};

/** Runs the check on each case's tree and expects its verdict; a refusal
    names the file's second line. */
void expectVerdicts (std::initializer_list<Case> cases,
                     const std::function<juce::String (const char*)>& secondLine)
{
    for (const auto& c : cases)
    {
        TemporaryHome scratch;
        const auto file = scratch.getFolder().getChildFile (c.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        const auto text = "#pragma once\n" + secondLine (c.text) + "\n#include <vector>\n";
        ASSERT_TRUE (file.replaceWithText (text));
        const auto result = runLayeringCheck (scratch.getFolder());
        EXPECT_EQ (result.exitCode == 0, c.allowed) << c.file << ":\n" << text << "\n" << result.output;
        if (! c.allowed)
        {
            EXPECT_TRUE (result.output.contains (juce::String (c.file) + ":2")) << result.output;
        }
    }
}
} // namespace

TEST (LayeringCheckTest, TheSourceTreeFollowsTheLayers)
{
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
        },
        [] (const char* include) { return juce::String ("  #  include \"") + include + "\" // why"; });
}

TEST (LayeringCheckTest, ViewsReachTheMessageThreadOnlyThroughAPoster)
{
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
