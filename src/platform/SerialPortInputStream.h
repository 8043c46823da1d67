#pragma once

#include "platform/SerialPort.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** Reads an open serial port. Its own thread ("SerialInThread") reads ahead
    into a buffer while the consumer is busy elsewhere; read() takes the
    buffered bytes first and, when none are buffered, reads the device
    itself. A consumer waiting in waitForData waits on the device directly
    (the thread keeps off it meanwhile, looking again every 20 ms), so bytes
    that arrive then reach it without a hand-over between threads. Every
    read of the device is made under one lock and buffered bytes are always
    taken first, so the bytes come out in the order they arrived. A hang-up
    or I/O error marks the port failed; read() then gives -1 once the
    buffered bytes are taken. */
class SerialPortInputStream : private juce::Thread
{
public:
    explicit SerialPortInputStream (SerialPort& port);
    ~SerialPortInputStream() override;

    /** True when no byte is buffered or known to wait at the device, and the
        port has not failed. */
    bool isExhausted();

    /** Waits at most timeoutMs (forever when negative) for bytes (or a
        failure) to arrive, at the device or in the buffer. */
    void waitForData (int timeoutMs);

    /** Copies up to maxBytes bytes, the buffered ones first; -1 when the
        port failed or closed and nothing is buffered. */
    int read (void* destination, int maxBytes);

    /** Ends a wait in waitForData at once (it returns as if bytes had come):
        for a consumer asked to stop. Any thread. */
    void interruptWait();

    /** The longest this stream's own thread sleeps while the consumer waits
        on the device; a stop wakes it at once. The consumer hands bytes on
        as fast as they come, so reading ahead of it may start this late. */
    static constexpr int readAheadIdleWaitMs = 1000;

private:
    void run() override;

    /** Reads what the device holds (up to count bytes); with lock held.
        Marks the port failed on a hang-up or I/O error. */
    ssize_t readDevice (void* destination, size_t count);

    /** Tells a consumer waiting in waitForData that bytes were buffered or the port failed. */
    void wakeConsumer();

    SerialPort& port;
    juce::CriticalSection lock;
    std::vector<uint8_t> buffered; // guarded by lock
    size_t readPosition = 0;       // guarded by lock
    bool deviceReady = false;      // guarded by lock: the device had bytes (or a hang-up) when last looked at
    int wakePipe[2] { -1, -1 };    // the reader thread writes a byte, waitForData waits on it with the device
    int waitSet = -1; // an epoll set of the device and the pipe's end, built once: a wait then registers nothing
    std::atomic<bool> consumerWaiting { false }; // a consumer is inside waitForData

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialPortInputStream)
};
