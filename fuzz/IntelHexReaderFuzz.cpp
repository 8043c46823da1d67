// Feeds arbitrary text to the Intel HEX reader (FirmwareFuzzTargets::intelHexReader,
// which the tests also replay).
#include "FirmwareFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FirmwareFuzzTargets::intelHexReader (data, size);
    return 0;
}
