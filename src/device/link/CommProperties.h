#pragma once

#include "foundation/CommType.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The connection's state as the rest of the application sees it: status,
    firmware version, serial number, enable switch, MIDI port name, the two
    error triggers and the completion token. Several records bind to the one
    "CommProperties" node of the runtime device tree and hear each other's
    writes. Also owns the process-wide lists of communication error texts. */
class CommProperties : public ValueTreeWrapper
{
public:
    /** Values of "connectedStatus". 3 is unused. */
    enum ConnectionStatus
    {
        NotConnected = 0,
        Connected = 1,
        DfuMode = 2,
        LegacyFormat = 4,
        BootloaderVolumeRecovery = 5,
        FallbackVolumeRecovery = 6
    };

    static const juce::Identifier CommPropertiesId;
    static const juce::Identifier ConnectionStatusPropertyId;
    static const juce::Identifier EnabledPropertyId;
    static const juce::Identifier FirmwareVersionId;
    static const juce::Identifier HardwareSerialNumberId;
    static const juce::Identifier ReportCommsErrorPropertyId;
    static const juce::Identifier ReportCriticalCommsErrorPropertyId;
    static const juce::Identifier midiPortNameId;
    static const juce::Identifier RequestUserCallbackPropertyId;
    static const juce::Identifier UserCallbackPropertyId;
    static const juce::Identifier allowUsbMidi4AllId;

    /** Command-line word that makes the application allow USB MIDI ports. */
    static const juce::String allowUsbMidi4AllAppArg;

    static const juce::String defaultFirmwareVersion;      // "-.-.-"
    static const juce::String defaultHardwareSerialNumber; // nine dashes

    /** Every general / critical error text reported since the process
        started, each list under its own lock. Nothing removes texts. */
    static juce::StringArray commsErrors;
    static juce::CriticalSection commsErrorsCS;
    static juce::StringArray criticalCommsErrors;
    static juce::CriticalSection criticalCommsErrorsCS;

    CommProperties() : ValueTreeWrapper (CommPropertiesId) {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void setConnectionStatus (ConnectionStatus status, bool notify);
    ConnectionStatus getConnectionStatus() const;

    void setFirmwareVersion (const juce::String& version, bool notify);
    juce::String getFirmwareVersion() const;
    void setHardwareSerialNumber (const juce::String& serialNumber, bool notify);
    juce::String getHardwareSerialNumber() const;

    bool getEnabled() const;
    juce::String getMidiPortName() const;
    bool getAllowUsbMidi4All() const;

    /** Serial links are wired; a MIDI link is wired unless its port name
        contains "Bluetooth". */
    bool isWiredConnection (CommType type) const;

    /** 0 unless connected; then 1 for a 9-character serial number (first
        generation), 2 for a 10-character one, else 0. */
    int getDeviceModel() const;

    /** Logs "[comms error: text ]" (tag "Comm"), adds the text to
        commsErrors and toggles "reportCommsError" for every other record. */
    void reportGeneralCommsError (const juce::String& text);

    /** The same for critical errors: criticalCommsErrors, "reportCriticalCommsError". */
    void reportCriticalCommsError (const juce::String& text);

    /** The parts of the two reports that touch no tree, the log line and the
        list entry, for a link thread that posts the toggle. Any thread. */
    static void keepGeneralCommsError (const juce::String& text);
    static void keepCriticalCommsError (const juce::String& text);

    /** Copies of the error lists, taken under their locks. */
    static juce::StringArray getCommsErrors();
    static juce::StringArray getCriticalCommsErrors();

    std::function<void (juce::int64)> onRequestUserCallback;
    std::function<void (juce::int64)> onUserCallback;
    std::function<void (ConnectionStatus)> onConnectedStatus;
    std::function<void (bool)> onEnabled;
    std::function<void (const juce::String&)> onFirmwareVersion;
    std::function<void (const juce::String&)> onHardwareSerialNumber;
    std::function<void()> onReportCommsError;
    std::function<void()> onReportCriticalCommsError;

protected:
    void initValueTree() override;
};
