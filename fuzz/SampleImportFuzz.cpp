// Audio files of any content (WAV, AIFF, FLAC, Ogg-Vorbis) through the sample
// import: no crash, no undefined behaviour, no allocation beyond what the bytes
// and the import's bounds allow
// (SampleImportFuzzTarget::importAudio, which the tests also replay).
#include "SampleImportFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SampleImportFuzzTarget::importAudio (data, size);
    return 0;
}
