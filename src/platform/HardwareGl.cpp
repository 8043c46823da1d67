/*
 * Finds out whether OpenGL here is drawn by hardware, by making a throwaway context and judging
 * the renderer name it reports. On Linux the X11 and GL libraries are opened at run time, so a
 * machine without them gives an empty name instead of a program that cannot start. The empty name
 * means no usable GL, and a known software name counts as no offer either. On other platforms the
 * answer is yes without a probe.
 */
#include "platform/HardwareGl.h"

#if JUCE_LINUX
    #include <GL/glx.h>
    #include <X11/Xlib.h>
    #include <dlfcn.h>
#endif

namespace
{
#if JUCE_LINUX
/** A library opened for the probe only, closed again after it. */
struct Library
{
    explicit Library (const char* name) : handle (::dlopen (name, RTLD_LAZY | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle != nullptr)
            ::dlclose (handle);
    }

    // Sets function to the symbol's address, or to null when the library did not open or lacks the
    // symbol. The caller's pointer type must match the real signature, as nothing checks the cast.
    template <typename Function>
    bool find (Function& function, const char* symbol) const
    {
        function = handle != nullptr ? reinterpret_cast<Function> (::dlsym (handle, symbol)) : nullptr;
        return function != nullptr;
    }

    void* handle;
};

// Xlib's default handler for protocol errors ends the process; this one lets the probe carry on.
// Xlib ignores the value returned.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** The renderer name of a small context on the display, or empty text. */
juce::String probeRenderer()
{
    // Declared first so that both stay loaded until the function returns: the pointers below lead
    // into them.
    const Library x11 ("libX11.so.6"), gl ("libGL.so.1");

    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    Colormap (*createColormap) (Display*, Window, Visual*, int) = nullptr;
    int (*freeColormap) (Display*, Colormap) = nullptr;
    Window (*createWindow) (Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                            unsigned long, XSetWindowAttributes*) = nullptr;
    int (*destroyWindow) (Display*, Window) = nullptr;
    int (*xFree) (void*) = nullptr;
    int (*xSync) (Display*, Bool) = nullptr;
    Bool (*queryExtension) (Display*, int*, int*) = nullptr;
    XVisualInfo* (*chooseVisual) (Display*, int, int*) = nullptr;
    GLXContext (*createContext) (Display*, XVisualInfo*, GLXContext, Bool) = nullptr;
    Bool (*makeCurrent) (Display*, GLXDrawable, GLXContext) = nullptr;
    void (*destroyContext) (Display*, GLXContext) = nullptr;
    const GLubyte* (*getString) (GLenum) = nullptr;

    // The chain stops at the first symbol missing, and nothing has been opened on the display by
    // then, so there is nothing to undo.
    if (! (x11.find (openDisplay, "XOpenDisplay") && x11.find (closeDisplay, "XCloseDisplay") &&
           x11.find (setErrorHandler, "XSetErrorHandler") && x11.find (createColormap, "XCreateColormap") &&
           x11.find (freeColormap, "XFreeColormap") && x11.find (createWindow, "XCreateWindow") &&
           x11.find (destroyWindow, "XDestroyWindow") && x11.find (xFree, "XFree") && x11.find (xSync, "XSync") &&
           gl.find (queryExtension, "glXQueryExtension") && gl.find (chooseVisual, "glXChooseVisual") &&
           gl.find (createContext, "glXCreateContext") && gl.find (makeCurrent, "glXMakeCurrent") &&
           gl.find (destroyContext, "glXDestroyContext") && gl.find (getString, "glGetString")))
        return {};

    Display* display = openDisplay (nullptr);
    if (display == nullptr)
        return {};

    // Errors of the probe's own requests are not the application's: the
    // handler is the process's, so the previous one comes back afterwards.
    const auto previousHandler = setErrorHandler (ignoreXError);
    juce::String renderer;

    int errorBase = 0, eventBase = 0;
    if (queryExtension (display, &errorBase, &eventBase))
    {
        // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, while each size is followed by its minimum in
        // bits; None ends the list.
        int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None };
        const int screen = DefaultScreen (display);
        if (auto* visual = chooseVisual (display, screen, attributes))
        {
            const Window root = RootWindow (display, screen);
            XSetWindowAttributes windowAttributes {};
            // The chosen visual may differ from the root window's, so the window gets a colormap
            // made for that visual.
            windowAttributes.colormap = createColormap (display, root, visual->visual, AllocNone);
            // A single pixel, never mapped: it exists only because a context needs a drawable to
            // be made current.
            const Window window = createWindow (display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput,
                                                visual->visual, CWColormap, &windowAttributes);
            if (GLXContext context = createContext (display, visual, nullptr, True))
            {
                if (makeCurrent (display, window, context))
                {
                    // GL strings can be asked for only while a context is current. The text is
                    // copied, as the original belongs to the GL library; a null name leaves
                    // renderer empty.
                    if (const auto* name = getString (GL_RENDERER))
                        renderer = juce::String::fromUTF8 (reinterpret_cast<const char*> (name));
                    // Released before it is destroyed, since a context still current would only be
                    // marked for deletion.
                    makeCurrent (display, None, nullptr);
                }
                destroyContext (display, context);
            }
            destroyWindow (display, window);
            freeColormap (display, windowAttributes.colormap);
            xFree (visual);
        }
    }

    // Errors arrive asynchronously. Waiting here until the server has handled every request brings
    // them in while ignoreXError is still installed.
    xSync (display, False);
    closeDisplay (display);
    setErrorHandler (previousHandler);
    return renderer;
}
#endif
} // namespace

// Matches any part of the name in either case, so "Mesa LLVMpipe" counts. An empty name gives
// false, which is why isOffered tests for emptiness separately.
bool HardwareGl::isSoftwareRenderer (const juce::String& rendererName)
{
    for (const auto* software : { "llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe" })
        if (rendererName.containsIgnoreCase (software))
            return true;
    return false;
}

bool HardwareGl::isOffered()
{
#if JUCE_LINUX
    const auto renderer = probeRenderer();
    return renderer.isNotEmpty() && ! isSoftwareRenderer (renderer);
#else
    return true;
#endif
}
