// Feeds arbitrary GET-reply bodies to the command layer's reply decoder
// (FuzzTargets::replyDecoder, which the tests also replay).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzTargets::replyDecoder (data, size);
    return 0;
}
