// Feeds arbitrary bytes to the firmware feed parser (FirmwareFuzzTargets::updateFeed,
// which the tests also replay).
#include "FirmwareFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FirmwareFuzzTargets::updateFeed (data, size);
    return 0;
}
