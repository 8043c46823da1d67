// Replays every input kept for the sample import's fuzz target (seeds and
// inputs that once failed) through the same code the target runs.
#include "../../../fuzz/SampleImportFuzzTarget.h"

#include "support/FuzzInputReplay.h"

#include <gtest/gtest.h>

TEST (SampleImportFuzzReplayTest, WavInputs)
{
    replayFuzzInputs ("SampleImportFuzz", SampleImportFuzzTarget::importAudio);
}
