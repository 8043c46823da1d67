#pragma once

#include "platform/SerialPort.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Writes to an open serial port on its own thread ("SerialOutThread"):
    write() queues the bytes and the thread drains them in order. A failed
    device write marks the port failed, and every later write() is refused. */
class SerialPortOutputStream : private juce::Thread
{
public:
    explicit SerialPortOutputStream (SerialPort& port);
    ~SerialPortOutputStream() override;

    /** Queues count bytes; false when the port is closed or has failed. */
    bool write (const void* bytes, size_t count);

private:
    void run() override;

    SerialPort& port;
    juce::CriticalSection lock;
    std::vector<uint8_t> queued;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialPortOutputStream)
};
