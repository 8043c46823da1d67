// Replays every input kept for the engine's fuzz targets (seeds and inputs
// that once failed) through the same code the targets run.
#include "../../../fuzz/EngineFuzzTargets.h"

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
}

TEST (EngineFuzzReplayTest, MidiStreamInputs)
{
    replayFolder ("EngineMidiFuzz", EngineFuzzTargets::engineMidi);
}

TEST (EngineFuzzReplayTest, PresetTreeInputs)
{
    replayFolder ("EnginePresetFuzz", EngineFuzzTargets::enginePreset);
}
