// Feeds arbitrary event bytes and loop fields through the looper wrapper: no
// crash, no hang, time-ordered sequences within the song's length
// (LooperFuzzTargets::looperWrapper, which the tests also replay).
#include "LooperFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    LooperFuzzTargets::looperWrapper (data, size);
    return 0;
}
