// Arbitrary MIDI byte streams (and patch bytes) through the engine's message
// dispatch and renderer: no crash, no undefined behaviour, no hang
// (EngineFuzzTargets::engineMidi, which the tests also replay).
#include "EngineFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    EngineFuzzTargets::engineMidi (data, size);
    return 0;
}
