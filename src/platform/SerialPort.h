#pragma once

#include "platform/SerialPortConfig.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** A serial device opened for exclusive raw reading and writing (termios).
    Exclusive means TIOCEXCL plus an advisory lock, so a second opener fails
    even with privileges that TIOCEXCL alone does not stop. The streams mark
    the port failed when the device hangs up or an I/O error occurs; from then
    on it reads as closed. */
class SerialPort
{
public:
    SerialPort() = default;
    ~SerialPort();

    /** Opens the device at path (a link is followed); closes any previous one. */
    bool open (const juce::String& path);

    /** Fills config from the port's present settings; false when closed or unreadable. */
    bool getConfig (SerialPortConfig& config) const;

    /** Applies the settings in raw mode; false when closed or not accepted. */
    bool setConfig (const SerialPortConfig& config);

    void close();

    /** True when never opened, closed, or failed. */
    bool isClosed() const { return fd.load() < 0 || failed.load(); }

    const juce::String& getPath() const { return path; }

    /** The open descriptor, or -1; for the streams. */
    int getDescriptor() const { return fd.load(); }

    /** Called by the streams on a hang-up or I/O error. */
    void markFailed() { failed = true; }

private:
    juce::String path;
    std::atomic<int> fd{ -1 };
    std::atomic<bool> failed{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerialPort)
};
