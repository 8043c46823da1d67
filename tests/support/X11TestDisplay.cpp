/*
 * Finds, inspects and drives windows on an X server by calling Xlib and XTEST functions looked up
 * at run time, so the program needs neither library at link time. An operation typically opens its
 * own connection, works on a window id and closes the connection on return. Requests to iconify,
 * activate or close are sent as client messages that another program must act on, while clicks and
 * keys are injected through XTEST as if from real devices. Operations on a window report false
 * when there is no display, when a library or function cannot be loaded, or when the window id is
 * 0.
 */
#include "support/X11TestDisplay.h"

#include <dlfcn.h>

#include <vector>

namespace
{
// The few Xlib declarations used here (the ABI is stable).
using Display = void;
using Window = unsigned long;
using Atom = unsigned long;
using Bool = int;
using Status = int;
using KeySym = unsigned long;
using KeyCode = unsigned char;

// Must keep the member order and types of Xlib's own struct of this name, because the library
// reads the memory directly.
struct XClientMessageEvent
{
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union
    {
        char b[20];
        short s[10];
        long l[5];
    } data;
};

// Xlib's event union is 24 longs in size, and the padding keeps this one as large. Without it the
// library could touch memory past the end of an event passed by pointer.
union XEvent
{
    int type;
    XClientMessageEvent xclient;
    long pad[24];
};

constexpr int ClientMessage = 33;
constexpr long NoEventMask = 0;
constexpr Atom XA_CARDINAL = 6;

// Owns one dlopen reference to libX11 and the functions looked up in it. The loader counts
// references, so several instances can exist at once and each destructor gives back only its own.
struct Xlib
{
    Xlib()
    {
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call. On failure
        // every pointer stays null, which ok() reports.
        handle = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        openDisplay = (decltype (openDisplay)) dlsym (handle, "XOpenDisplay");
        closeDisplay = (decltype (closeDisplay)) dlsym (handle, "XCloseDisplay");
        internAtom = (decltype (internAtom)) dlsym (handle, "XInternAtom");
        defaultRootWindow = (decltype (defaultRootWindow)) dlsym (handle, "XDefaultRootWindow");
        queryTree = (decltype (queryTree)) dlsym (handle, "XQueryTree");
        getWindowProperty = (decltype (getWindowProperty)) dlsym (handle, "XGetWindowProperty");
        sendEvent = (decltype (sendEvent)) dlsym (handle, "XSendEvent");
        flush = (decltype (flush)) dlsym (handle, "XFlush");
        sync = (decltype (sync)) dlsym (handle, "XSync");
        xfree = (decltype (xfree)) dlsym (handle, "XFree");
        setErrorHandler = (decltype (setErrorHandler)) dlsym (handle, "XSetErrorHandler");
        getGeometry = (decltype (getGeometry)) dlsym (handle, "XGetGeometry");
        translateCoordinates = (decltype (translateCoordinates)) dlsym (handle, "XTranslateCoordinates");
        keysymToKeycode = (decltype (keysymToKeycode)) dlsym (handle, "XKeysymToKeycode");
        stringToKeysym = (decltype (stringToKeysym)) dlsym (handle, "XStringToKeysym");
        keycodeToKeysym = (decltype (keycodeToKeysym)) dlsym (handle, "XkbKeycodeToKeysym");
        raiseWindow = (decltype (raiseWindow)) dlsym (handle, "XRaiseWindow");
        setInputFocus = (decltype (setInputFocus)) dlsym (handle, "XSetInputFocus");
        getSelectionOwner = (decltype (getSelectionOwner)) dlsym (handle, "XGetSelectionOwner");
    }

    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    // Has to be true before any pointer is called: a single symbol missing from the library makes
    // the whole set unusable.
    bool ok() const
    {
        return handle != nullptr && openDisplay && closeDisplay && internAtom && defaultRootWindow && queryTree &&
               getWindowProperty && sendEvent && flush && sync && xfree && setErrorHandler && getGeometry &&
               translateCoordinates && keysymToKeycode && stringToKeysym && keycodeToKeysym && raiseWindow &&
               setInputFocus && getSelectionOwner;
    }

    void* handle = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    Window (*defaultRootWindow) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getWindowProperty) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (Display*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    int (*xfree) (void*) = nullptr;
    using ErrorHandler = int (*) (Display*, void*);
    // Returns the handler that was installed before, which is what lets ScopedIgnoreErrors put it
    // back. The second parameter stands for Xlib's error event and is never read here.
    ErrorHandler (*setErrorHandler) (ErrorHandler) = nullptr;
    Status (*getGeometry) (Display*, Window, Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                           unsigned int*) = nullptr;
    Bool (*translateCoordinates) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    KeySym (*stringToKeysym) (const char*) = nullptr;
    KeySym (*keycodeToKeysym) (Display*, KeyCode, int, int) = nullptr;
    int (*raiseWindow) (Display*, Window) = nullptr;
    int (*setInputFocus) (Display*, Window, int, unsigned long) = nullptr;
    Window (*getSelectionOwner) (Display*, Atom) = nullptr;
};

/** The XTEST calls, from libXtst, loaded on first use. */
struct XTest
{
    XTest()
    {
        handle = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        queryExtension = (decltype (queryExtension)) dlsym (handle, "XTestQueryExtension");
        fakeMotion = (decltype (fakeMotion)) dlsym (handle, "XTestFakeMotionEvent");
        fakeButton = (decltype (fakeButton)) dlsym (handle, "XTestFakeButtonEvent");
        fakeKey = (decltype (fakeKey)) dlsym (handle, "XTestFakeKeyEvent");
    }

    ~XTest()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    bool ok() const { return handle != nullptr && queryExtension && fakeMotion && fakeButton && fakeKey; }

    void* handle = nullptr;
    Bool (*queryExtension) (Display*, int*, int*, int*, int*) = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeKey) (Display*, unsigned int, Bool, unsigned long) = nullptr;
};

// Constructed on the first call and kept until the process exits, so all connections share one
// loaded libXtst.
const XTest& xtest()
{
    static XTest t;
    return t;
}

constexpr KeySym shiftKeysym = 0xffe1; // XK_Shift_L

// Xlib's default handler prints the error and exits the process; returning from this one lets the
// program go on. Xlib ignores the returned value.
int ignoreError (Display*, void*)
{
    return 0;
}

/** Windows of other processes on the same server may vanish while they are
    looked at; those errors are expected and must not end the test process. */
struct ScopedIgnoreErrors
{
    // The handler belongs to the whole process, not to one connection, so errors of other Xlib
    // users in the process are swallowed too while this object lives. Declare it after the
    // Connection it uses: it is then destroyed first, while the library is still loaded.
    explicit ScopedIgnoreErrors (const Xlib& xlib) : x (xlib), previous (x.setErrorHandler (ignoreError)) {}
    ~ScopedIgnoreErrors() { x.setErrorHandler (previous); }
    const Xlib& x;
    Xlib::ErrorHandler previous;
};

/** One connection to the display, closed on scope exit. */
struct Connection
{
    // A null name means the server given by the DISPLAY environment variable. Since the display is
    // opened only when x.ok() holds, a non-null display also proves that every Xlib pointer can be
    // called.
    Connection() : display (x.ok() ? x.openDisplay (nullptr) : nullptr) {}
    ~Connection()
    {
        if (display != nullptr)
            x.closeDisplay (display);
    }

    /** WM_NAME as text, whatever its property type (the framework writes UTF-8). */
    juce::String nameOf (Window w) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        juce::String name;
        // The length is counted in 32-bit units, so 1024 reads up to 4096 bytes of title. Property
        // type 0 accepts any type, and a return value of 0 is Xlib's success.
        if (x.getWindowProperty (display, w, x.internAtom (display, "WM_NAME", 0), 0, 1024, 0, 0, &type, &format,
                                 &count, &after, &data) == 0 &&
            data != nullptr)
        {
            // Format 8 means a list of bytes, and count is then the number of bytes. Any other
            // format leaves the name empty.
            if (format == 8)
                name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
            // Xlib allocated the data, so it is released with XFree even when the format was not
            // usable.
            x.xfree (data);
        }
        return name;
    }

    /** The first item of a 32-bit property of the given type; false when
        the window has none. */
    bool firstItemOf (Window w, const char* property, Atom type, long& value) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        // Asks for one 32-bit unit of exactly the given type. When the property is absent or has
        // another type the call still succeeds but delivers no items, so the count has to be
        // checked as well.
        if (x.getWindowProperty (display, w, x.internAtom (display, property, 0), 0, 1, 0, type, &actualType, &format,
                                 &count, &after, &data) == 0 &&
            data != nullptr)
        {
            // The value is written only when an item was found; otherwise the caller's variable
            // keeps what it held.
            found = count == 1 && format == 32;
            // Xlib hands out format 32 items as longs, even where a long has 64 bits, so reading
            // through an int pointer would be wrong.
            if (found)
                value = *reinterpret_cast<long*> (data);
            x.xfree (data);
        }
        return found;
    }

    // Gives 0 when the window does not state its process, so a search for a particular pid never
    // matches such a window.
    int pidOf (Window w) const
    {
        long pid = 0;
        return firstItemOf (w, "_NET_WM_PID", XA_CARDINAL, pid) ? (int) pid : 0;
    }

    // Must stay declared before display: the constructor needs the loaded functions to open the
    // display, and the destructor body closes the display before this member unloads the library.
    Xlib x;
    Display* display;
};
} // namespace

namespace
{
void internAtoms (const Connection& c)
{
    // The last argument 0 creates an atom that does not exist yet; with 1 the server would only
    // look it up.
    for (auto name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
        c.x.internAtom (c.display, name, 0);

    c.x.sync (c.display, 0);
}
} // namespace

bool X11TestDisplay::internWindowManagerAtoms()
{
    // Kept open for the whole process: a bare server resets, and forgets its
    // atoms, when its last client disconnects.
    static Connection c;
    // The static connection is tried once. If the first call finds no display, later calls return
    // false as well, even if a server has started since.
    if (c.display == nullptr)
        return false;
    internAtoms (c);
    return true;
}

bool X11TestDisplay::internWindowManagerAtomsAndDisconnect()
{
    // Closed on return, unlike the connection above. True therefore says that the atoms were
    // created, not that a bare server still knows them afterwards.
    Connection c;
    if (c.display == nullptr)
        return false;
    internAtoms (c);
    return true;
}

void X11TestDisplay::ignoreErrorsForTheWholeProcess()
{
    // Static so that the library stays loaded for as long as the handler is installed. A
    // ScopedIgnoreErrors used later saves and restores this same handler, so the setting survives
    // it.
    static Xlib x;
    if (x.ok())
        x.setErrorHandler (ignoreError);
}

namespace
{
constexpr long substructureRedirectAndNotify = (1L << 20) | (1L << 19);
constexpr long iconicState = 3;

/** Runs act on a fresh connection, past errors of a window that vanishes;
    false without a display or a window. */
template <typename Act>
bool onWindow (unsigned long window, Act&& act)
{
    // Opened before the error guard, so that the guard ends first and the connection is closed
    // after it.
    Connection c;
    if (c.display == nullptr || window == 0)
        return false;
    ScopedIgnoreErrors ignoreVanishedWindow (c.x);
    return act (c);
}
} // namespace

bool X11TestDisplay::setMinimised (unsigned long window, bool minimised)
{
    return onWindow (window,
                     [&] (const Connection& c)
                     {
                         // As a task bar asks: WM_CHANGE_STATE to iconify, _NET_ACTIVE_WINDOW
                         // (from a pager) to bring the window back.
                         XEvent event {};
                         // The event goes to the root window but names the client window, and the
                         // mask delivers it to whoever selected substructure events there, which
                         // is the window manager. Without one, nothing acts on the request.
                         event.xclient.type = ClientMessage;
                         event.xclient.window = window;
                         event.xclient.format = 32;
                         event.xclient.message_type =
                             c.x.internAtom (c.display, minimised ? "WM_CHANGE_STATE" : "_NET_ACTIVE_WINDOW", 0);
                         // For WM_CHANGE_STATE the first item is the wanted state, 3 for iconic.
                         // For _NET_ACTIVE_WINDOW it is the kind of sender, where 2 means a pager.
                         event.xclient.data.l[0] = minimised ? iconicState : 2;
                         const auto sent = c.x.sendEvent (c.display, c.x.defaultRootWindow (c.display), 0,
                                                          substructureRedirectAndNotify, &event) != 0;
                         c.x.sync (c.display, 0);
                         // True means the request was sent, not that the window has changed;
                         // isMinimised tells when the window manager has carried it out.
                         return sent;
                     });
}

bool X11TestDisplay::isMinimised (unsigned long window)
{
    return onWindow (window,
                     [&] (const Connection& c)
                     {
                         long state = 0;
                         // WM_STATE is both the name and the type of the property. A window
                         // without it, for example one no window manager has handled, counts as
                         // not minimised.
                         return c.firstItemOf (window, "WM_STATE", c.x.internAtom (c.display, "WM_STATE", 0), state) &&
                                state == iconicState;
                     });
}

bool X11TestDisplay::hasWindowManager()
{
    Connection c;
    // A window manager of the first screen owns this selection while it runs.
    return c.display != nullptr && c.x.getSelectionOwner (c.display, c.x.internAtom (c.display, "WM_S0", 0)) != 0;
}

unsigned long X11TestDisplay::findWindow (const juce::String& title, int pid)
{
    Connection c;
    if (c.display == nullptr)
        return 0;

    ScopedIgnoreErrors ignoreVanishedWindows (c.x);
    const auto childrenOf = [&c] (Window w)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        // The children arrive in an array that Xlib allocated, copied here so that it can be freed
        // at once. They are ordered from the bottom of the stack to the top, so of several
        // matching windows the lowest is found.
        if (c.x.queryTree (c.display, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            found.assign (children, children + count);
            c.x.xfree (children);
        }
        return found;
    };
    // The title must be equal in full, and a pid of 0 accepts windows of any process.
    const auto matches = [&] (Window w) { return c.nameOf (w) == title && (pid == 0 || c.pidOf (w) == pid); };

    // The top-level windows first; under a window manager each sits inside
    // a frame of the manager's, one level down.
    Window found = 0;
    const auto topLevel = childrenOf (c.x.defaultRootWindow (c.display));
    for (size_t i = 0; i < topLevel.size() && found == 0; ++i)
        if (matches (topLevel[i]))
            found = topLevel[i];
    // The window manager is asked for only while nothing has been found, since each question opens
    // another connection.
    for (size_t i = 0; i < topLevel.size() && found == 0 && hasWindowManager(); ++i)
        for (const auto w : childrenOf (topLevel[i]))
            if (found == 0 && matches (w))
                found = w;

    // Waits for the server while the error guard is still active, so that a late error of a
    // vanished window does not reach the previous handler.
    c.x.sync (c.display, 0);
    return found;
}

bool X11TestDisplay::requestClose (unsigned long window)
{
    Connection c;
    if (c.display == nullptr || window == 0)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = c.x.internAtom (c.display, "WM_PROTOCOLS", 0);
    event.xclient.format = 32;
    // The message asks the application to close the window itself, so it may still refuse or show
    // a question first. With no event mask the server delivers it to the client that created the
    // window.
    event.xclient.data.l[0] = (long) c.x.internAtom (c.display, "WM_DELETE_WINDOW", 0);
    event.xclient.data.l[1] = 0; // CurrentTime

    const auto sent = c.x.sendEvent (c.display, window, 0, NoEventMask, &event) != 0;
    c.x.flush (c.display);
    c.x.sync (c.display, 0);
    return sent;
}

namespace
{
/** A connection on which XTEST answers, or none. */
struct TestConnection : Connection
{
    TestConnection()
    {
        int event = 0, error = 0, major = 0, minor = 0;
        // Checked from left to right: libXtst is loaded only once a display is open, and the
        // extension query runs only when its pointer is known to exist.
        usable = display != nullptr && xtest().ok() && xtest().queryExtension (display, &event, &error, &major, &minor);
    }

    /** Presses or releases the key of the keysym in the window; shifted
        when the keysym sits on the key's second level. The window is given
        the keyboard focus first: without a window manager nothing else
        moves it there from another window (a file chooser that closed). */
    bool key (Window window, KeySym keysym, bool press)
    {
        constexpr int revertToParent = 2;
        x.setInputFocus (display, window, revertToParent, 0);
        // Code 0 means that no key of the current layout produces the keysym; nothing is pressed
        // then.
        const auto code = x.keysymToKeycode (display, keysym);
        if (code == 0)
            return false;
        // On a US layout 'A' (0x41) shares a key with 'a' (0x61): level 0 gives 0x61 and level 1
        // gives 0x41, so shift is needed. For 'a' level 0 already fits and shift stays up.
        const bool shifted =
            x.keycodeToKeysym (display, code, 0, 0) != keysym && x.keycodeToKeysym (display, code, 0, 1) == keysym;
        const auto shift = x.keysymToKeycode (display, shiftKeysym);
        // Shift goes down before the key and comes up after it, so that both the press and the
        // release of the key happen with shift held.
        if (press && shifted)
            xtest().fakeKey (display, shift, 1, 0);
        xtest().fakeKey (display, code, press ? 1 : 0, 0);
        if (! press && shifted)
            xtest().fakeKey (display, shift, 0, 0);
        x.sync (display, 0);
        return true;
    }

    // If the press fails, no release is sent.
    bool tap (Window window, KeySym keysym) { return key (window, keysym, true) && key (window, keysym, false); }

    bool usable = false;
};

// Gives 0 for a character it has no keysym for, which typeText treats as a failure. For example
// 'é' is 0xe9 and maps to itself, while '€' (0x20ac) lies above 0xff and gives 0.
KeySym keysymOf (juce::juce_wchar c)
{
    switch (c)
    {
        case '\n':
            return 0xff0d; // Return
        case '\t':
            return 0xff09; // Tab
        case '\b':
            return 0xff08; // BackSpace
        default:
            break;
    }
    // Printable Latin-1 characters are their own keysyms.
    return c >= 0x20 && c <= 0xff ? (KeySym) c : 0;
}
} // namespace

bool X11TestDisplay::getWindowArea (unsigned long window, juce::Rectangle<int>& area)
{
    Connection c;
    if (c.display == nullptr || window == 0)
        return false;

    ScopedIgnoreErrors ignoreVanishedWindows (c.x);
    Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // The geometry's position is relative to the parent, which may be a window manager's frame, so
    // the window's own corner (0, 0) is translated to the root instead. A window at (4, 24) in a
    // frame at (100, 100) gives (104, 124). The first call must succeed before the second, as it
    // supplies root.
    if (c.x.getGeometry (c.display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        ! c.x.translateCoordinates (c.display, window, root, 0, 0, &rootX, &rootY, &child))
        return false;

    // Set only on success. The width and height leave out the window's border.
    area = { rootX, rootY, (int) width, (int) height };
    return true;
}

bool X11TestDisplay::clickAt (unsigned long window, int x, int y, int button)
{
    juce::Rectangle<int> area;
    if (! getWindowArea (window, area))
        return false;

    TestConnection c;
    if (! c.usable)
        return false;

    // As a window manager does on a click: the window comes up and takes
    // the keyboard, so a text field clicked gets the keys that follow.
    constexpr int revertToParent = 2;
    c.x.raiseWindow (c.display, window);
    c.x.setInputFocus (c.display, window, revertToParent, 0);
    c.x.sync (c.display, 0);
    // Screen -1 is the one the pointer is on. The given position is relative to the window: (10,
    // 20) in a window at (104, 124) moves the pointer to (114, 144). Each step is synced so that
    // the server has handled it before the next is sent.
    xtest().fakeMotion (c.display, -1, area.getX() + x, area.getY() + y, 0);
    c.x.sync (c.display, 0);
    xtest().fakeButton (c.display, (unsigned int) button, 1, 0);
    c.x.sync (c.display, 0);
    xtest().fakeButton (c.display, (unsigned int) button, 0, 0);
    c.x.sync (c.display, 0);
    return true;
}

bool X11TestDisplay::raise (unsigned long window)
{
    return onWindow (window,
                     [&] (const Connection& c)
                     {
                         c.x.raiseWindow (c.display, window);
                         c.x.sync (c.display, 0);
                         return true;
                     });
}

bool X11TestDisplay::typeText (unsigned long window, const juce::String& text)
{
    TestConnection c;
    if (! c.usable || window == 0)
        return false;

    // Stops at the first character that cannot be typed, and those before it have already been
    // sent. An empty text succeeds without pressing anything.
    for (auto character : text)
    {
        const auto keysym = keysymOf (character);
        if (keysym == 0 || ! c.tap (window, keysym))
            return false;
    }
    return true;
}

bool X11TestDisplay::pressKey (unsigned long window, const juce::String& keyName)
{
    TestConnection c;
    if (! c.usable || window == 0)
        return false;

    // Takes X keysym names such as "Return" or "Escape", in their exact case; an unknown name
    // gives 0. A name on a key's second level, such as "A", is tapped with shift held.
    const auto keysym = c.x.stringToKeysym (keyName.toRawUTF8());
    return keysym != 0 && c.tap (window, keysym);
}
