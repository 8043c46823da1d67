// WAV files of any content through the sample import: no crash, no undefined
// behaviour, no allocation beyond what the bytes hold
// (SampleImportFuzzTarget::importWav, which the tests also replay).
#include "SampleImportFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SampleImportFuzzTarget::importWav (data, size);
    return 0;
}
