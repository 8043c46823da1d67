#include "foundation/NuvraLogger.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>

NuvraLogger::NuvraLogger() : juce::Thread ("NuvraLogger") {}

NuvraLogger::~NuvraLogger()
{
    flushActiveBuffer();
    signalThreadShouldExit();
    notify();
    stopThread (5000);
    flushActiveBuffer();
}

NuvraLogger& NuvraLogger::getInstance()
{
    // JUCE's per-thread bookkeeping must outlive the logger: touching it first
    // makes it be destroyed after the logger at exit.
    static const bool threadBookkeepingReady = (juce::Thread::getCurrentThread(), true);
    juce::ignoreUnused (threadBookkeepingReady);

    // Function-local so that lines logged by other static initialisers find it.
    static NuvraLogger logger;
    static const bool started = []
    {
        logger.startThread();
        // Wait until the thread runs, so that a process ending at once never
        // tears statics down under a thread that is still starting.
        logger.runningEvent.wait (5000);
        return true;
    }();
    juce::ignoreUnused (started);
    return logger;
}

void NuvraLogger::append (const juce::String& line)
{
    bool wake;
    {
        std::lock_guard<RecursivePriorityMutex> guard (lock);
        wake = appendHeld (line);
    }
    if (wake)
        wakeWriter();
}

bool NuvraLogger::appendHeld (const juce::String& line)
{
    buffers[activeBuffer].add (line);
    ++appended;
    // The writer marks itself idle under the lock before it sleeps, and a
    // wake-up given before its wait begins is kept for it: none is lost.
    const bool wake = writerIdle;
    writerIdle = false;
    return wake;
}

void NuvraLogger::writeOut (const juce::String& message)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
    {
        juce::Logger::writeToLog (message);
    }
    else
    {
        std::fputs (message.toRawUTF8(), stderr);
        std::fputs ("\n", stderr);
        std::fflush (stderr);
    }
}

void NuvraLogger::setCurrentLogger (juce::Logger* newLogger)
{
    auto& instance = getInstance();
    std::lock_guard<RecursivePriorityMutex> guard (instance.outputLock);
    juce::Logger::setCurrentLogger (newLogger);
}

void NuvraLogger::writeBuffer (juce::StringArray& buffer)
{
    {
        std::lock_guard<RecursivePriorityMutex> guard (outputLock);
        for (const auto& line : buffer)
            writeOut (line);
    }
    written += (juce::uint64) buffer.size();
    buffer.clearQuick();
    buffer.minimiseStorageOverheads();
}

void NuvraLogger::flushActiveBuffer()
{
    std::lock_guard<RecursivePriorityMutex> guard (lock);
    writeBuffer (buffers[activeBuffer]);
}

bool NuvraLogger::tryWriteActiveBufferTo (int fileDescriptor, int timeoutMs)
{
    if (! lock.tryLockFor (timeoutMs))
        return false;
    // The buffer is left as it is: emptying it would free its lines.
    for (const auto& line : buffers[activeBuffer])
    {
        writeAll (fileDescriptor, line.toRawUTF8(), line.getNumBytesAsUTF8());
        writeAll (fileDescriptor, "\r\n", 2);
    }
    lock.unlock();
    return true;
}

void NuvraLogger::writeAll (int fileDescriptor, const char* bytes, size_t count)
{
    while (count > 0)
    {
        const auto n = ::write (fileDescriptor, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        count -= (size_t) n;
    }
}

bool NuvraLogger::waitUntilFlushed (int timeoutMs)
{
    const auto target = appended.load();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (written.load() < target)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void NuvraLogger::run()
{
    runningEvent.signal();
    while (! threadShouldExit())
    {
        // With nothing queued the thread sleeps until a line comes (append
        // wakes it) or it is asked to stop.
        bool idle;
        {
            std::lock_guard<RecursivePriorityMutex> guard (lock);
            idle = writerIdle = buffers[activeBuffer].isEmpty();
        }
        if (idle)
        {
            wait (-1);
            continue;
        }

        // Lines are handed on in batches, every 100 ms while they keep coming.
        wait (flushIntervalMs);

        int toWrite;
        {
            std::lock_guard<RecursivePriorityMutex> guard (lock);
            toWrite = activeBuffer;
            activeBuffer = 1 - activeBuffer;
        }
        writeBuffer (buffers[toWrite]);
    }

    // Whatever arrived while the loop was ending.
    std::lock_guard<RecursivePriorityMutex> guard (lock);
    writeBuffer (buffers[0]);
    writeBuffer (buffers[1]);
}
