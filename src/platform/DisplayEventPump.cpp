// The framework's windowing classes and its table of the client library's
// functions are declared only with the X headers, which the precompiled
// framework headers leave out.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/DisplayEventPump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
::Display* displayConnection()
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowing != nullptr ? windowing->getDisplay() : nullptr;
}
} // namespace

DisplayEventPump::DisplayEventPump (juce::Component& window)
    : frames (&window,
              [this]
              {
                  if (countQueuedEvents() > 0)
                      triggerAsyncUpdate();
              })
{
}

DisplayEventPump::~DisplayEventPump()
{
    cancelPendingUpdate();
}

int DisplayEventPump::countQueuedEvents()
{
    auto* display = displayConnection();
    if (display == nullptr)
        return 0;
    // Counting what is queued already reads nothing from the connection and
    // makes no system call; the framework's reader, which does, runs only
    // when there is something to hand it.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}

bool DisplayEventPump::readQueuedEvents()
{
    auto* display = displayConnection();
    if (display == nullptr)
        return false;
    if (countQueuedEvents() > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
            juce::X11Symbols::getInstance()->xConnectionNumber (display));
    return true;
}

bool DisplayEventPump::readEvents()
{
    auto* display = displayConnection();
    if (display == nullptr)
        return false;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
        juce::X11Symbols::getInstance()->xConnectionNumber (display));
    return true;
}
