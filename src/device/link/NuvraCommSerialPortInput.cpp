#include "device/link/NuvraCommSerialPortInput.h"

NuvraCommSerialPortInput::NuvraCommSerialPortInput() : juce::Thread ("NuvraCommSerialPortInput") {}

NuvraCommSerialPortInput::~NuvraCommSerialPortInput()
{
    stopThread (5000);
    inputStream.reset();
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
            // Woken at once when bytes arrive or the port fails; the time-out
            // bounds how long a stop request waits.
            if (idleCount >= 3)
                inputStream->waitForData (20);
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
