// Arbitrary preset trees from XML bytes through the engine host's patch
// loader, then rendered: no crash, no undefined behaviour, no write outside
// the patch blocks (EngineFuzzTargets::enginePreset, which the tests also replay).
#include "EngineFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    EngineFuzzTargets::enginePreset (data, size);
    return 0;
}
