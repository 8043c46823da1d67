#include "platform/DisplayEventPump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
/** The descriptor the message loop watches for the X connection (a local
    socket of the X server's), or -1. */
int displayConnection()
{
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        sockaddr_un address {};
        socklen_t length = sizeof (address);
        if (getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || address.sun_family != AF_UNIX)
            continue;
        // An abstract socket's name starts with a zero byte.
        const std::string path (address.sun_path + (address.sun_path[0] == 0 ? 1 : 0));
        if (path.find (".X11-unix") != std::string::npos)
            return fd;
    }
    return -1;
}
} // namespace

DisplayEventPump::DisplayEventPump()
{
    startTimer (intervalMs);
}

DisplayEventPump::~DisplayEventPump()
{
    stopTimer();
}

bool DisplayEventPump::readQueuedEvents()
{
    // The connection is registered once the first window opens, and is the
    // same for the rest of the run.
    static int connection = -1;
    if (connection < 0)
        connection = displayConnection();
    if (connection < 0)
        return false;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}

void DisplayEventPump::timerCallback()
{
    readQueuedEvents();
}
