// Replays every input kept for the fuzz targets (seeds and inputs that once
// failed) through the same checks the targets make.
#include "../../../fuzz/FuzzTargets.h"
#include "../../../fuzz/LooperFuzzTargets.h"
#include "support/FuzzInputReplay.h"

TEST (FuzzInputReplayTest, FrameParserInputs)
{
    replayFuzzInputs ("NuvraCommParserFuzz", FuzzTargets::frameParser);
}

TEST (FuzzInputReplayTest, SysExUnpackInputs)
{
    replayFuzzInputs ("SysExPackingFuzz", FuzzTargets::sysExUnpack);
}

TEST (FuzzInputReplayTest, LooperWrapperInputs)
{
    replayFuzzInputs ("MidiLooperWrapperFuzz", LooperFuzzTargets::looperWrapper);
}
