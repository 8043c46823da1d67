#include "platform/HardwareGl.h"

#include <gtest/gtest.h>

TEST (HardwareGlTest, SoftwareRasterizersAreToldFromGraphicsProcessors)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    const Case cases[] = { { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
                           { "softpipe", true },
                           { "Mesa DRI swrast", true },
                           { "Software Rasterizer", true },
                           { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
                           { "NVIDIA GeForce RTX 3060/PCIe/SSE2", false },
                           { "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false } };
    for (const auto& c : cases)
        EXPECT_EQ (HardwareGl::isSoftwareRenderer (c.renderer), c.software) << c.renderer;
}

TEST (HardwareGlTest, TheVirtualTestDisplayOffersNoHardwareGl)
{
    // Its GL, where it has any, is drawn by a software rasterizer.
    EXPECT_FALSE (HardwareGl::isOffered());
}
