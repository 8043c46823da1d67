// Replays every input kept for the engine's fuzz targets (seeds and inputs
// that once failed) through the same code the targets run.
#include "../../../fuzz/EngineFuzzTargets.h"

#include "support/FuzzInputReplay.h"

#include <gtest/gtest.h>

TEST (EngineFuzzReplayTest, MidiStreamInputs)
{
    replayFuzzInputs ("EngineMidiFuzz", EngineFuzzTargets::engineMidi);
}

TEST (EngineFuzzReplayTest, PresetTreeInputs)
{
    replayFuzzInputs ("EnginePresetFuzz", EngineFuzzTargets::enginePreset);
}
