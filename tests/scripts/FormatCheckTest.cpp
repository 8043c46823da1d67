#include "support/ScriptRun.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
ScriptRun runFormatCheck (const juce::File& root)
{
    return ScriptRun::of (LUMO2_SCRIPTS_DIR, "check-format.sh", root);
}
} // namespace

// Under the tree's own .clang-format: a file as it describes passes, one it
// would change fails and is named, in any of the checked folders.
TEST (FormatCheckTest, AFileTheFormatterWouldChangeFailsTheCheck)
{
    struct Case
    {
        const char* file;
        const char* text;
        bool allowed;
    };
    // The .txt row has the same double space as the second row but passes, so the kind of file
    // counts as well as its text.
    for (const auto& c : { Case { "src/device/link/A.cpp", "int x = 1;\n", true },
                           Case { "src/device/link/A.cpp", "int  x = 1;\n", false },
                           Case { "tests/app/ATest.cpp", "int x = 1 ;\n", false },
                           Case { "fuzz/AFuzz.cpp", "int x = 1;\n\n\n\nint y = 2;\n", false },
                           Case { "src/ui/home/A.txt", "int  x = 1;\n", true } })
    {
        TemporaryHome scratch;
        const auto root = scratch.getFolder();
        ASSERT_TRUE (juce::File (LUMO2_SCRIPTS_DIR)
                         .getSiblingFile (".clang-format")
                         .copyFileTo (root.getChildFile (".clang-format")));
        const auto file = root.getChildFile (c.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (c.text));
        const auto result = runFormatCheck (root);
        EXPECT_EQ (result.exitCode == 0, c.allowed) << c.file << ":\n" << c.text << "\n" << result.output;
        // Works both ways: a refused file must be named, and an accepted one must not appear in
        // the output.
        EXPECT_EQ (result.output.contains (c.file), ! c.allowed) << result.output;
    }
}
