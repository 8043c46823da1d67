// Loads arbitrary bytes as a preset file and runs the legacy translation on
// whatever tree they give (PresetFileFuzzTarget::presetFile, which the tests
// also replay).
#include "PresetFileFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PresetFileFuzzTarget::presetFile (data, size);
    return 0;
}
