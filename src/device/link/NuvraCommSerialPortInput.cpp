#include "device/link/NuvraCommSerialPortInput.h"

NuvraCommSerialPortInput::NuvraCommSerialPortInput() : juce::Thread ("NuvraCommSerialPortInput")
{
    addListener (this);
}

NuvraCommSerialPortInput::~NuvraCommSerialPortInput()
{
    stopThread (5000);
    removeListener (this);
    inputStream.reset();
}

void NuvraCommSerialPortInput::exitSignalSent()
{
    // The stream is set and dropped only while this thread is stopped, by
    // the thread that stops it, so it stays put here.
    if (inputStream != nullptr)
        inputStream->interruptWait();
}

void NuvraCommSerialPortInput::setStream (std::unique_ptr<SerialPortInputStream> stream, SerialPort* port)
{
    inputStream = std::move (stream);
    serialPort = port;
}

void NuvraCommSerialPortInput::run()
{
    uint16_t idleCount = 0;

    while (! threadShouldExit())
    {
        if (serialPort == nullptr || inputStream == nullptr || serialPort->isClosed())
        {
            if (connectionErrorCallback)
                connectionErrorCallback();
            return;
        }

        if (inputStream->isExhausted())
        {
            if (idleCount < 0xFFFF)
                ++idleCount;
            // Until bytes arrive, the port fails or a stop is asked for:
            // each of them ends the wait at once.
            if (idleCount >= 3)
                inputStream->waitForData (-1);
            continue;
        }

        while (! inputStream->isExhausted() && ! threadShouldExit())
        {
            const int n = inputStream->read (readBuffer, (int) sizeof (readBuffer));
            if (n < 0)
            {
                if (connectionErrorCallback)
                    connectionErrorCallback();
                return;
            }
            if (n > 0 && parseCallback)
                parseCallback (readBuffer, (uint16_t) n);
            idleCount = 0;
        }
    }
}
