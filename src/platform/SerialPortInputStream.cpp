#include "platform/SerialPortInputStream.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace
{
constexpr size_t maxBuffered = 1 << 20; // a reader that falls this far behind loses the oldest bytes
}

SerialPortInputStream::SerialPortInputStream (SerialPort& p) : juce::Thread ("SerialInThread"), port (p)
{
    startThread();
}

SerialPortInputStream::~SerialPortInputStream()
{
    stopThread (5000);
}

bool SerialPortInputStream::isExhausted()
{
    const juce::ScopedLock sl (lock);
    return readPosition >= buffered.size() && ! port.isClosed();
}

int SerialPortInputStream::read (void* destination, int maxBytes)
{
    const juce::ScopedLock sl (lock);
    const size_t available = buffered.size() - readPosition;
    if (available == 0)
        return port.isClosed() ? -1 : 0;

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

void SerialPortInputStream::run()
{
    uint8_t chunk[1024];

    while (! threadShouldExit() && ! port.isClosed())
    {
        pollfd pfd { port.getDescriptor(), POLLIN, 0 };
        // Returns as soon as bytes arrive; the time-out only bounds how long
        // a stop request waits.
        const int ready = ::poll (&pfd, 1, 20);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            port.markFailed();
            break;
        }
        if (ready == 0)
            continue;

        if ((pfd.revents & POLLIN) != 0)
        {
            const ssize_t n = ::read (pfd.fd, chunk, sizeof (chunk));
            if (n > 0)
            {
                const juce::ScopedLock sl (lock);
                if (buffered.size() - readPosition + (size_t) n > maxBuffered)
                {
                    buffered.clear();
                    readPosition = 0;
                }
                buffered.insert (buffered.end(), chunk, chunk + n);
                dataArrived.signal();
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            port.markFailed(); // n == 0 on a hung-up line, EIO on a vanished device
            dataArrived.signal();
            break;
        }

        if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        {
            port.markFailed();
            dataArrived.signal();
            break;
        }
    }
}

void SerialPortInputStream::waitForData (int timeoutMs)
{
    if (isExhausted())
        dataArrived.wait (timeoutMs);
}
