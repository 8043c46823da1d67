#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Writes a small file (its folder made) dated as written, as a run at that
    time would have left it. */
inline juce::File makeDatedFile (const juce::File& file, juce::Time written)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText ("bytes"));
    EXPECT_TRUE (file.setLastModificationTime (written));
    return file;
}
