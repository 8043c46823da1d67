// Replays every input kept for the fuzz targets (seeds and inputs that once
// failed) through the same checks the targets make.
#include "support/FuzzInputReplay.h"
#include "../../../fuzz/ContentReadFuzzTargets.h"
#include "../../../fuzz/FuzzTargets.h"
#include "../../../fuzz/LooperFuzzTargets.h"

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

TEST (FuzzInputReplayTest, ReceivedBlockInputs)
{
    replayFuzzInputs ("ContentReadFuzz", ContentReadFuzzTargets::receivedBlocks);
}
