// Arbitrary received bulk blocks to the patch-read decoder and the content-read
// parsers (ContentReadFuzzTargets::receivedBlocks).
#include "ContentReadFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ContentReadFuzzTargets::receivedBlocks (data, size);
    return 0;
}
