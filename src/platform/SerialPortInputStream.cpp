#include "platform/SerialPortInputStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace
{
constexpr size_t maxBuffered = 1 << 20; // a reader that falls this far behind loses the oldest bytes

bool isHungUp (int descriptor)
{
    pollfd pfd { descriptor, POLLIN, 0 };
    return ::poll (&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
} // namespace

SerialPortInputStream::SerialPortInputStream (SerialPort& p) : juce::Thread ("SerialInThread"), port (p)
{
    if (::pipe (wakePipe) == 0)
        for (int end : wakePipe)
        {
            ::fcntl (end, F_SETFL, ::fcntl (end, F_GETFL) | O_NONBLOCK);
            ::fcntl (end, F_SETFD, FD_CLOEXEC);
        }

    // Edge-triggered: a wait is told only of what arrived since the last
    // one. Level-triggered, every wait after a read would first look at the
    // device once more to learn that it is empty, and a terminal answers
    // that look by flushing its pending input first. A wait that follows a
    // short read (which took all the device held) or a drained pipe still
    // hears of every byte that comes after it.
    waitSet = ::epoll_create1 (EPOLL_CLOEXEC);
    for (const int descriptor : { port.getDescriptor(), wakePipe[0] })
    {
        epoll_event watched {};
        watched.events = EPOLLIN | EPOLLET;
        watched.data.fd = descriptor;
        if (waitSet >= 0 && (descriptor < 0 || ::epoll_ctl (waitSet, EPOLL_CTL_ADD, descriptor, &watched) != 0))
        {
            ::close (waitSet);
            waitSet = -1; // waits fall back to poll
        }
    }
    startThread();
}

SerialPortInputStream::~SerialPortInputStream()
{
    signalThreadShouldExit();
    notify(); // its wait while the consumer waits ends at once
    stopThread (5000);
    for (int end : wakePipe)
        if (end >= 0)
            ::close (end);
    if (waitSet >= 0)
        ::close (waitSet);
}

bool SerialPortInputStream::isExhausted()
{
    const juce::ScopedLock sl (lock);
    return readPosition >= buffered.size() && ! deviceReady && ! port.isClosed();
}

ssize_t SerialPortInputStream::readDevice (void* destination, size_t count)
{
    ssize_t n;
    // Interrupted, the read has not looked at the device: with edge-triggered
    // waits, taking that for "drained" would sleep on bytes already there.
    do
        n = ::read (port.getDescriptor(), destination, count);
    while (n < 0 && errno == EINTR);
    if (n > 0)
    {
        // A full read may have left more behind.
        deviceReady = (size_t) n == count;
        return n;
    }
    deviceReady = false;
    if (n < 0 && errno == EAGAIN)
        return 0;
    // A raw terminal also reads 0 bytes when it simply has none (the other
    // reader took them first): only a hung-up line counts as a failure then.
    if (n == 0 && ! isHungUp (port.getDescriptor()))
        return 0;
    port.markFailed(); // a hung-up line, EIO on a vanished device
    return -1;
}

int SerialPortInputStream::read (void* destination, int maxBytes)
{
    const juce::ScopedLock sl (lock);
    const size_t available = buffered.size() - readPosition;
    if (available == 0)
    {
        if (port.isClosed())
            return -1;
        if (maxBytes <= 0)
            return 0;
        return (int) readDevice (destination, (size_t) maxBytes);
    }

    const size_t count = std::min (available, (size_t) juce::jmax (0, maxBytes));
    std::memcpy (destination, buffered.data() + readPosition, count);
    readPosition += count;
    if (readPosition == buffered.size())
    {
        buffered.clear();
        readPosition = 0;
    }
    return (int) count;
}

void SerialPortInputStream::wakeConsumer()
{
    const uint8_t byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
}

void SerialPortInputStream::interruptWait()
{
    wakeConsumer();
}

void SerialPortInputStream::run()
{
    uint8_t chunk[1024];

    while (! threadShouldExit() && ! port.isClosed())
    {
        // While the consumer waits on the device itself, this thread keeps
        // off it, so that arriving bytes wake one thread, not two. It looks
        // again seldom: an idle link's consumer waits nearly all the time.
        if (consumerWaiting.load())
        {
            wait (readAheadIdleWaitMs);
            continue;
        }

        pollfd pfd { port.getDescriptor(), POLLIN, 0 };
        // Returns as soon as bytes arrive; the time-out only bounds how long
        // a stop request waits.
        const int ready = ::poll (&pfd, 1, 20);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            port.markFailed();
            wakeConsumer();
            break;
        }
        if (ready == 0)
            continue;

        ssize_t n;
        {
            const juce::ScopedLock sl (lock);
            n = readDevice (chunk, sizeof (chunk));
            if (n > 0)
            {
                if (buffered.size() - readPosition + (size_t) n > maxBuffered)
                {
                    buffered.clear();
                    readPosition = 0;
                }
                buffered.insert (buffered.end(), chunk, chunk + n);
            }
        }
        if (n != 0)
            wakeConsumer(); // bytes buffered, or the port failed
        if (n < 0)
            break;
    }
}

void SerialPortInputStream::waitForData (int timeoutMs)
{
    if (! isExhausted())
        return;

    bool woken = false, deviceSignalled = false;
    consumerWaiting = true;
    if (waitSet >= 0)
    {
        epoll_event events[2] {};
        const int ready = ::epoll_wait (waitSet, events, 2, timeoutMs);
        for (int i = 0; i < ready; ++i)
        {
            woken = woken || events[i].data.fd == wakePipe[0];
            deviceSignalled = deviceSignalled || (events[i].data.fd != wakePipe[0] && events[i].events != 0);
        }
    }
    else
    {
        pollfd fds[2] { { port.getDescriptor(), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, timeoutMs) > 0)
        {
            woken = (fds[1].revents & POLLIN) != 0;
            deviceSignalled = fds[0].revents != 0;
        }
    }
    consumerWaiting = false;

    if (woken)
    {
        uint8_t drained[64];
        for (;;)
        {
            const auto n = ::read (wakePipe[0], drained, sizeof (drained));
            if (n <= 0 && ! (n < 0 && errno == EINTR))
                break;
        }
    }
    if (deviceSignalled)
    {
        const juce::ScopedLock sl (lock);
        deviceReady = true; // bytes or a hang-up wait at the device: the next read looks
    }
}
