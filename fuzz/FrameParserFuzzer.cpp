/*
 * Hands each fuzzer input to FuzzTargets::frameParser, which aborts when a check fails.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzTargets::frameParser (data, size);
    return 0;
}
