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

    {
        const juce::ScopedLock sl (lock);
        auto* b = static_cast<const uint8_t*> (bytes);
        queued.insert (queued.end(), b, b + count);
    }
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
        }
        if (sending.empty())
        {
            wakeUp.wait (100); // woken at once by write and by the destructor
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
    }
}
