#include "platform/SerialPortOutputStream.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

SerialPortOutputStream::SerialPortOutputStream (SerialPort& p) : juce::Thread ("SerialOutThread"), port (p)
{
    startThread();
}

SerialPortOutputStream::~SerialPortOutputStream()
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (5000);
}

bool SerialPortOutputStream::write (const void* bytes, size_t count)
{
    if (port.isClosed())
        return false;

    auto* b = static_cast<const uint8_t*> (bytes);
    bool handOver = false;
    {
        const juce::ScopedLock sl (lock);
        size_t done = 0;

        // Nothing before these bytes: the (non-blocking) device takes what it
        // can right here, so a small frame leaves without waking the thread.
        if (queued.empty() && ! draining)
        {
            while (done < count)
            {
                const ssize_t n = ::write (port.getDescriptor(), b + done, count - done);
                if (n > 0)
                {
                    done += (size_t) n;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EAGAIN)
                    break; // the device is full: the thread waits for room
                port.markFailed();
                return false;
            }
        }

        if (done < count)
        {
            queued.insert (queued.end(), b + done, b + count);
            handOver = true;
        }
    }
    if (handOver)
        wakeUp.signal();
    return true;
}

void SerialPortOutputStream::run()
{
    std::vector<uint8_t> sending;

    while (! threadShouldExit() && ! port.isClosed())
    {
        {
            const juce::ScopedLock sl (lock);
            sending.swap (queued);
            draining = ! sending.empty();
        }
        if (sending.empty())
        {
            wakeUp.wait (-1); // woken at once by a write that left bytes queued, and by the destructor
            continue;
        }

        size_t done = 0;
        while (done < sending.size() && ! threadShouldExit())
        {
            const ssize_t n = ::write (port.getDescriptor(), sending.data() + done, sending.size() - done);
            if (n > 0)
            {
                done += (size_t) n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
            {
                pollfd pfd { port.getDescriptor(), POLLOUT, 0 };
                ::poll (&pfd, 1, 20);
                if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
                    continue;
            }
            port.markFailed();
            return;
        }
        sending.clear();

        // Queued while these were written: still behind them, so the next
        // pass takes them before a direct write may go first.
        const juce::ScopedLock sl (lock);
        draining = ! queued.empty();
    }
}
