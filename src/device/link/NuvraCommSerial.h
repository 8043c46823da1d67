#pragma once

#include "device/link/NuvraComm.h"
#include "device/link/NuvraCommSerialPortInput.h"
#include "device/link/NuvraCommSerialPortOutput.h"
#include "platform/SerialPort.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The link to the instrument over its USB serial port. Its own thread
    ("NuvraCommSerial") opens and closes the port on request and starts and
    stops the reader and writer threads; every status goes through
    setProcessingStatus. */
class NuvraCommSerial : public NuvraComm, private juce::Thread
{
public:
    NuvraCommSerial();
    ~NuvraCommSerial() override;

    void open() override;
    bool isOpen() override;
    void close() override;
    bool isOutputAvailable() override;
    void setResponseReceived (uint8_t sequence) override;

    /** Frames the payload as the one pending packet. Dropped while another
        packet is pending or the link is not open; refused and logged when the
        frame would not fit the 16-bit frame length. */
    void write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                CommsSignatureVersion version) override;

    /** Device path of the port; set before open. */
    void setPortPath (const juce::String& path);
    juce::String getPortPath() const;

private:
    void run() override;
    void closeLink();
    void openLink();
    void onConnectionError();
    juce::String logTag() const;

    juce::CriticalSection pathLock;
    juce::String portPath;
    SerialPort port;
    NuvraCommSerialPortOutput writer;
    NuvraCommSerialPortInput reader;
    std::atomic<bool> connectionError { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuvraCommSerial)
};
