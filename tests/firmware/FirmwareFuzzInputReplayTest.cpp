// Replays every input kept for the firmware fuzz targets through the same
// checks the targets make.
#include "../../fuzz/FirmwareFuzzTargets.h"
#include "support/FuzzInputReplay.h"

TEST (FirmwareFuzzInputReplayTest, IntelHexReaderInputs)
{
    replayFuzzInputs ("IntelHexReaderFuzz", FirmwareFuzzTargets::intelHexReader);
}

TEST (FirmwareFuzzInputReplayTest, UpdateFeedInputs)
{
    replayFuzzInputs ("FirmwareUpdateFeedFuzz", FirmwareFuzzTargets::updateFeed);
}
