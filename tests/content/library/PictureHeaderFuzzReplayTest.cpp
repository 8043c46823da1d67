// Replays the seeds of the picture-header fuzz target and every input it
// once failed on through the same steps the target takes.
#include "../../../fuzz/PictureHeaderFuzzTarget.h"

#include <gtest/gtest.h>

TEST (PictureHeaderFuzzReplay, SeedsAndKeptInputs)
{
    const auto data = juce::File (LUMO2_TEST_DATA_DIR);
    const juce::File folders[] = { data.getChildFile ("../../fuzz/corpus/PictureHeaderFuzz"),
                                   data.getChildFile ("fuzz/PictureHeaderFuzz") };
    int replayed = 0;
    for (const auto& folder : folders)
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (file.getFileName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            PictureHeaderFuzzTarget::picture (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    EXPECT_GT (replayed, 0);
}
