// Replays the reply decoder's fuzz seeds, and any input it once failed on,
// through the checks the fuzz target makes.
#include "../../../fuzz/FuzzTargets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (ReplyDecoderFuzzReplayTest, SeedsAndKeptInputsPassTheTargetsChecks)
{
    const auto data = juce::File (LUMO2_TEST_DATA_DIR);
    const juce::File folders[] = { data.getSiblingFile ("../fuzz/corpus/LumoReplyDecoderFuzz"),
                                   data.getChildFile ("fuzz/LumoReplyDecoderFuzz") };
    int replayed = 0;
    for (const auto& folder : folders)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (file.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            FuzzTargets::replyDecoder (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }
    EXPECT_GT (replayed, 0);
}
