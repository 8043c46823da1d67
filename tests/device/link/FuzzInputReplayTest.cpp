// Replays every input kept for the fuzz targets (seeds and inputs that once
// failed) through the same checks the targets make.
#include "../../../fuzz/ContentReadFuzzTargets.h"
#include "../../../fuzz/FuzzTargets.h"
#include "../../../fuzz/LooperFuzzTargets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
void replayFolder (const char* name, void (*target) (const uint8_t*, size_t))
{
    const auto folder = juce::File (LUMO2_TEST_DATA_DIR).getChildFile ("fuzz").getChildFile (name);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    EXPECT_FALSE (files.isEmpty()) << folder.getFullPathName();
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        target (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    }
}
} // namespace

TEST (FuzzInputReplayTest, FrameParserInputs)
{
    replayFolder ("NuvraCommParserFuzz", FuzzTargets::frameParser);
}

TEST (FuzzInputReplayTest, SysExUnpackInputs)
{
    replayFolder ("SysExPackingFuzz", FuzzTargets::sysExUnpack);
}

TEST (FuzzInputReplayTest, LooperWrapperInputs)
{
    replayFolder ("MidiLooperWrapperFuzz", LooperFuzzTargets::looperWrapper);
}

TEST (FuzzInputReplayTest, ReceivedBlockInputs)
{
    replayFolder ("ContentReadFuzz", ContentReadFuzzTargets::receivedBlocks);
}
