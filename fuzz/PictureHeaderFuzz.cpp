// Arbitrary bytes as a cover picture: the size its header declares bounds
// the image the framework's decoder makes (PictureHeaderFuzzTarget::picture,
// which the tests also replay).
#include "PictureHeaderFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PictureHeaderFuzzTarget::picture (data, size);
    return 0;
}
