#include "audio/engine/EngineMath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The golden render tests run a second time with LUMO2_ENGINE_KERNELS=sse2
// (a CTest entry of its own): the baseline copies of the engine's widest
// loops must then be the ones that run, or both runs test one path.
TEST (EngineKernelChoiceTest, TheKernelSwitchChoosesTheBaselineCopies)
{
    const char* choice = std::getenv ("LUMO2_ENGINE_KERNELS");
    if (choice != nullptr && std::string (choice) == "sse2")
        EXPECT_FALSE (EngineMath::cpuHasAvx2());
#if LUMO2_ENGINE_AVX2
    else
    {
        __builtin_cpu_init();
        EXPECT_EQ (EngineMath::cpuHasAvx2(), __builtin_cpu_supports ("avx2") != 0);
    }
#endif
}
