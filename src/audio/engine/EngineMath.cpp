#include "audio/engine/EngineMath.h"

#include <cstdlib>
#include <cstring>

namespace EngineMath
{
const float semis_tab[25] = { 0.5f,         0.529731547f, 0.561231024f, 0.594603558f, 0.629960525f,
                              0.667419927f, 0.707106781f, 0.749153538f, 0.793700526f, 0.840896415f,
                              0.890898718f, 0.943874313f, 1.0f,         1.05946309f,  1.12246205f,
                              1.18920712f,  1.25992105f,  1.33483985f,  1.41421356f,  1.49830708f,
                              1.58740105f,  1.68179283f,  1.78179744f,  1.88774863f,  2.0f };

// LUMO2_ENGINE_KERNELS=sse2 keeps the baseline copies even where AVX2
// runs, so that the test suite can check both copies on one machine.
const bool avx2Supported = []() noexcept
{
#if LUMO2_ENGINE_AVX2
    if (const char* choice = std::getenv ("LUMO2_ENGINE_KERNELS");
        choice != nullptr && std::strcmp (choice, "sse2") == 0)
        return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}();

bool avx2Kernels = avx2Supported;
} // namespace EngineMath
