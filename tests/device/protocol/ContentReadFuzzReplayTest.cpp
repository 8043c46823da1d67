// Replays every input kept for the received-block fuzz target through the same
// checks the target makes.
#include "../../../fuzz/ContentReadFuzzTargets.h"

#include <gtest/gtest.h>

TEST (ContentReadFuzzReplayTest, ReceivedBlockInputs)
{
    const auto folder = juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("fuzz").getChildFile ("ContentReadFuzz");
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    EXPECT_FALSE (files.isEmpty()) << folder.getFullPathName();
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ContentReadFuzzTargets::receivedBlocks (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    }
}
