#pragma once

#include <juce_core/juce_core.h>

/** Lists the USB serial (CDC-ACM) devices the instrument may sit behind:
    every entry of the device folder whose name starts with the marker
    ("ttyACM"), under its own name even when it is a link, plus the entries
    of the by-id folder resolved to such names; duplicates dropped, in a
    stable order. Tests point it at a folder of their own. */
class SerialPortLister
{
public:
    /** What a USB serial device's path contains on this platform. */
    static const juce::String usbSerialMarker;

    /** Uses the default folders ("/dev" and "/dev/serial/by-id" unless changed). */
    SerialPortLister();
    SerialPortLister (const juce::File& deviceFolder, const juce::File& byIdFolder);

    juce::StringArray getPortPaths() const;

    /** Changes the folders every default-built lister uses (for tests). */
    static void setDefaultFolders (const juce::File& deviceFolder, const juce::File& byIdFolder);
    static void resetDefaultFolders();

private:
    juce::File deviceFolder, byIdFolder;
};
