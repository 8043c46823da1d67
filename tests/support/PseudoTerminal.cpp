/*
 * Runs the master side of a pseudo-terminal, so that code under test can open the slave path as if
 * it were a serial port. open() comes before start(), whose thread passes incoming bytes to the
 * callback; write() may be called from other threads, and closeMaster() ends both directions.
 */
#include "support/PseudoTerminal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal() : juce::Thread ("PseudoTerminal") {}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
}

bool PseudoTerminal::open()
{
    int master = -1, slave = -1;
    char name[256] {};
    if (openpty (&master, &slave, name, nullptr, nullptr) != 0)
        return false;

    // Raw mode keeps binary data intact: no echo, line buffering or newline translation.
    termios tio {};
    tcgetattr (slave, &tio);
    cfmakeraw (&tio);
    tcsetattr (slave, TCSANOW, &tio);
    ::close (slave);

    // Non-blocking, so that a full terminal returns EAGAIN and write() can keep its deadline.
    fcntl (master, F_SETFL, fcntl (master, F_GETFL) | O_NONBLOCK);
    fcntl (master, F_SETFD, FD_CLOEXEC);
    masterFd = master;
    slavePath = name;
    return true;
}

void PseudoTerminal::start (std::function<void (const uint8_t*, size_t)> onBytes)
{
    // Set before the thread starts, since run() reads it without a lock.
    callback = std::move (onBytes);
    startThread();
}

bool PseudoTerminal::write (const uint8_t* bytes, size_t count)
{
    const juce::ScopedLock sl (writeLock);
    size_t done = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (done < count)
    {
        const int fd = masterFd.load();
        if (fd < 0)
            return false;
        // May accept only part: if 6 of 10 bytes go, the next pass continues at the seventh.
        const ssize_t n = ::write (fd, bytes + done, count - done);
        if (n > 0)
        {
            done += (size_t) n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd pfd { fd, POLLOUT, 0 };
            ::poll (&pfd, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

void PseudoTerminal::closeMaster()
{
    {
        // First, so that nobody finds the slave's name after it is freed.
        const juce::ScopedLock sl (linksLock);
        for (const auto& link : links)
            link.deleteFile();
        links.clear();
    }
    // Stopped before the descriptor closes, so the reader never polls a reused number, and before
    // writeLock is taken, so a callback inside write() can finish.
    stopThread (5000);
    const juce::ScopedLock sl (writeLock);
    const int fd = masterFd.exchange (-1);
    if (fd >= 0)
        ::close (fd);
    slaveOpen = false;
}

juce::File PseudoTerminal::createLink (const juce::File& folder, const juce::String& name) const
{
    auto link = folder.getChildFile (name);
    // symlink() fails when the name already exists, so a leftover link goes first.
    link.deleteFile();
    if (symlink (slavePath.toRawUTF8(), link.getFullPathName().toRawUTF8()) != 0)
        return {};
    const juce::ScopedLock sl (linksLock);
    links.add (link);
    return link;
}

void PseudoTerminal::run()
{
    uint8_t buffer[4096];
    while (! threadShouldExit())
    {
        const int fd = masterFd.load();
        pollfd pfd { fd, POLLIN, 0 };
        // The 10 ms limit lets the loop notice a stop request while no data comes.
        const int ready = ::poll (&pfd, 1, 10);
        if (ready <= 0)
            continue;

        if ((pfd.revents & POLLIN) != 0)
        {
            const ssize_t n = ::read (fd, buffer, sizeof (buffer));
            if (n > 0)
            {
                slaveOpen = true;
                if (callback)
                    callback (buffer, (size_t) n);
                // Skips the hang-up check, so bytes still buffered are delivered before the slave
                // counts as closed.
                continue;
            }
        }
        // With no slave open the master reads as hung up; wait for an opener.
        if ((pfd.revents & POLLHUP) != 0)
            slaveOpen = false;
        // A hung-up master makes poll() return at once; without this pause the loop would spin.
        juce::Thread::sleep (2);
    }
}
