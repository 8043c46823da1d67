#pragma once

#include "platform/SerialPort.h"
#include "platform/WakeUpEvent.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Writes to an open serial port, in order. write() hands the bytes to the
    device at once when nothing is waiting before them and the device takes
    them; what it does not take is queued, and the stream's own thread
    ("SerialOutThread") drains the queue as the device makes room. A failed
    device write marks the port failed, and every later write() is refused. */
class SerialPortOutputStream : private juce::Thread
{
public:
    explicit SerialPortOutputStream (SerialPort& port);
    ~SerialPortOutputStream() override;

    /** Writes or queues count bytes; false when the port is closed or has failed. */
    bool write (const void* bytes, size_t count);

private:
    void run() override;

    SerialPort& port;
    juce::CriticalSection lock;
    std::vector<uint8_t> queued; // guarded by lock
    bool draining = false;       // guarded by lock: the thread is writing bytes taken from queued
    WakeUpEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialPortOutputStream)
};
