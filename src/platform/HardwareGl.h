#pragma once

#include <juce_core/juce_core.h>

/** Whether the display offers OpenGL drawn by a graphics processor. The
    window composites through GL only then: through a software rasterizer GL
    costs a core's worth of work for what plain software painting does for
    little, and a display without GL at all must not be handed a context. */
namespace HardwareGl
{
/** Asks the display named by DISPLAY on a connection of its own: GLX must
    be there, and a small context made on it must name a renderer that is
    not a software rasterizer. False wherever any part of that is missing
    (no X, no GL library, no GLX, no context); never fails the caller. */
bool isOffered();

/** True for the renderer names of the software rasterizers (llvmpipe,
    softpipe, swrast and the like). */
bool isSoftwareRenderer (const juce::String& rendererName);
} // namespace HardwareGl
