#pragma once

#include "foundation/MessageThreadPoster.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The firmware-update state of one instrument type at run time (the
    "LumoRuntime" child of the runtime device tree). The update service, the
    link and the views each bind their own record to the shared node and talk
    through it: status texts, run flags, the serial port of the connected
    instrument and the cancel and log triggers. */
class FirmwareUpdateProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier LumoRuntimePropertiesId;
    static const juce::Identifier SerialPortNameId;
    static const juce::Identifier UsingLegacyCommsFormatId;
    static const juce::Identifier FirmwareUpdateInfoDownloadedId;
    static const juce::Identifier FirmwareUpdateStartedId;
    static const juce::Identifier FirmwareUploadRunningId;
    static const juce::Identifier FirmwareUploadProgressPropertyId;
    static const juce::Identifier FirmwareUploadStatusPropertyId;
    static const juce::Identifier FirmwareUploadCancelTriggerPropertyId;
    static const juce::Identifier FirmwareUploadLogId;

    static const juce::String FirmwareUploadStatusIdle;
    static const juce::String FirmwareUploadStatusDownloadingInfo;
    static const juce::String FirmwareUploadStatusDownloadingUpdate;
    static const juce::String FirmwareUploadStatusExtractingUpdate;
    static const juce::String FirmwareUploadStatusDownloadingUpdaterUtilities;
    static const juce::String FirmwareUploadStatusUploading;
    static const juce::String FirmwareUploadStatusSuccess;
    static const juce::String FirmwareUploadStatusFailed;
    static const juce::String FirmwareUploadStatusCancelled;

    FirmwareUpdateProperties();
    ~FirmwareUpdateProperties() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Posts the write to the message thread, in order with every other posted
        call; the record's own callbacks never hear it. A record destroyed
        before the call runs is skipped. */
    void setFirmwareUploadStatus (const juce::String& status, bool notifySelf);

    /** Writes the serial port path at once on the calling thread, unheard by
        the record's own callbacks. */
    void setSerialPortForFwUpdater (const juce::String& portName, bool notifySelf);

    juce::String getSerialPortName() const { return valueTree.getProperty (SerialPortNameId).toString(); }
    juce::String getFirmwareUploadStatus() const
    {
        return valueTree.getProperty (FirmwareUploadStatusPropertyId).toString();
    }
    bool getFirmwareUpdateStarted() const { return valueTree.getProperty (FirmwareUpdateStartedId, false); }
    bool getFirmwareUploadRunning() const { return valueTree.getProperty (FirmwareUploadRunningId, false); }
    bool getUsingLegacyCommsFormat() const { return valueTree.getProperty (UsingLegacyCommsFormatId, false); }

    /** The two numbers of a progress text "a,b": each token read as an
        optional sign and leading digits (0 when absent), low 16 bits kept. */
    static std::pair<juce::int16, juce::int16> parseProgress (const juce::String& text);

    std::function<void (juce::String)> onSerialPortName;
    std::function<void (bool)> onFirmwareUpdateInfoDownloaded;
    std::function<void (juce::int16, juce::int16)> onFirmwareUploadProgress;
    std::function<void (juce::String)> onFirmwareUploadStatus;
    std::function<void()> onFirmwareUploadLog;
    std::function<void (bool)> onFirmwareUploadRunning;
    std::function<void()> onFirmwareUploadCancel;
    std::function<void (bool)> onUsingLegacyCommsFormat;

protected:
    void initValueTree() override;

private:
    // Last: destroyed first, so no posted call outlives the record.
    MessageThreadPoster poster;
};
