#pragma once

#include "platform/SerialPort.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Reads an open serial port on its own thread ("SerialInThread") into a
    buffer that read() empties. A hang-up or I/O error marks the port failed;
    read() then gives -1 once the buffered bytes are taken. */
class SerialPortInputStream : private juce::Thread
{
public:
    explicit SerialPortInputStream (SerialPort& port);
    ~SerialPortInputStream() override;

    /** True when no byte is buffered and the port has not failed. */
    bool isExhausted();

    /** Waits at most timeoutMs for bytes (or a failure) to arrive. */
    void waitForData (int timeoutMs);

    /** Copies up to maxBytes buffered bytes; -1 when the port failed or closed
        and nothing is buffered. */
    int read (void* destination, int maxBytes);

private:
    void run() override;

    SerialPort& port;
    juce::CriticalSection lock;
    std::vector<uint8_t> buffered;
    size_t readPosition = 0;
    juce::WaitableEvent dataArrived;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialPortInputStream)
};
