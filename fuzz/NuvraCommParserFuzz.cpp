// Feeds arbitrary bytes to the frame parser in arbitrary slices, and checks
// that a frame written by the packet writer always comes back whole
// (FuzzTargets::frameParser, which the tests also replay).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzTargets::frameParser (data, size);
    return 0;
}
