// Feeds arbitrary listing blocks to the second-generation listing parser
// (FuzzTargets::listingBlocks, which the tests also replay).
#include "PavonaListingFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzTargets::listingBlocks (data, size);
    return 0;
}
