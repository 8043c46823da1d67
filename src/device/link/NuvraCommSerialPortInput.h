#pragma once

#include "platform/SerialPort.h"
#include "platform/SerialPortInputStream.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** The serial reader thread: reads the port in blocks of up to 1024 bytes
    and hands them to the frame parser. */
class NuvraCommSerialPortInput : public juce::Thread, private juce::Thread::Listener
{
public:
    NuvraCommSerialPortInput();
    ~NuvraCommSerialPortInput() override;

    /** Hands over the stream of the port just opened (or none). */
    void setStream (std::unique_ptr<SerialPortInputStream> stream, SerialPort* port);

    void run() override;

    std::function<void (const uint8_t*, uint16_t)> parseCallback;
    std::function<void()> connectionErrorCallback;


private:
    /** Called on the thread that asks this one to stop. */
    void exitSignalSent() override;

    std::unique_ptr<SerialPortInputStream> inputStream;
    SerialPort* serialPort = nullptr;
    uint8_t readBuffer[1024] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraCommSerialPortInput)
};
