#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

/** Runs every input kept for a fuzz target (tests/data/fuzz/<name>/: seeds
    and inputs that once failed) through the target's body. */
inline void replayFuzzInputs (const char* name, void (*target) (const uint8_t*, size_t))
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
