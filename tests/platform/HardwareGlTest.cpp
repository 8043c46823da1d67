#include "platform/HardwareGl.h"

#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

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
    // The GL driver that choosing a visual loads keeps what its one-time
    // start allocates to the end of the process, and closing the probe's
    // display unloads it, after which the leak check at exit can name none
    // of it. A display of the test's own that stays open keeps the driver in,
    // as a GL application's does.
    static Display* const keptOpen = XOpenDisplay (nullptr);
    ASSERT_NE (keptOpen, nullptr);
    int attributes[] = { GLX_RGBA, None };
    if (auto* visual = glXChooseVisual (keptOpen, DefaultScreen (keptOpen), attributes))
        XFree (visual);

    // Its GL, where it has any, is drawn by a software rasterizer.
    EXPECT_FALSE (HardwareGl::isOffered());
}
