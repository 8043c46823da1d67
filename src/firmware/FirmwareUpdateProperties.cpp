/*
 * Carries firmware-update state between a shared value tree node and the callbacks of each record
 * bound to it. A setter writes a property; the tree then calls valueTreePropertyChanged() on its
 * listeners, which picks the callback for that property and passes it the value. Most properties
 * are written and announced on the calling thread, while the upload status goes through the poster
 * both when it is written and when it is announced.
 */
#include "firmware/FirmwareUpdateProperties.h"


// These names are the contract between the records: two of them exchange a value only by using the
// same identifier on the shared node.
const juce::Identifier FirmwareUpdateProperties::LumoRuntimePropertiesId ("LumoRuntime");
const juce::Identifier FirmwareUpdateProperties::SerialPortNameId ("serialPortName");
const juce::Identifier FirmwareUpdateProperties::UsingLegacyCommsFormatId ("usingLegacyCommsFormat");
const juce::Identifier FirmwareUpdateProperties::FirmwareUpdateInfoDownloadedId ("firmwareUpdateInfoDownloaded");
const juce::Identifier FirmwareUpdateProperties::FirmwareUpdateStartedId ("firmwareUpdateStarted");
const juce::Identifier FirmwareUpdateProperties::FirmwareUploadRunningId ("firmwareUploadRunning");
const juce::Identifier FirmwareUpdateProperties::FirmwareUploadProgressPropertyId ("firmwareUploadProgress");
const juce::Identifier FirmwareUpdateProperties::FirmwareUploadStatusPropertyId ("firmwareUploadStatus");
const juce::Identifier FirmwareUpdateProperties::FirmwareUploadCancelTriggerPropertyId ("firmwareUploadCancel");
const juce::Identifier FirmwareUpdateProperties::FirmwareUploadLogId ("firmwareUploadLog");

// The texts serve as the property's value itself, not as labels for a code, so changing one
// changes what listeners receive.
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusIdle ("Idle");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusDownloadingInfo ("Downloading Update Info");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdate ("Downloading Update");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusExtractingUpdate ("Extracting Update");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusDownloadingUpdaterUtilities (
    "Downloading Updater Utilities");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusUploading ("Uploading Firmware");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusSuccess ("Upload Successful");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusFailed ("Upload Failed");
const juce::String FirmwareUpdateProperties::FirmwareUploadStatusCancelled ("Upload Canceled");

FirmwareUpdateProperties::FirmwareUpdateProperties() : ValueTreeWrapper (LumoRuntimePropertiesId) {}

FirmwareUpdateProperties::~FirmwareUpdateProperties()
{
    // Writes stop reaching the record at once; its poster, destroyed with it,
    // drops the calls still queued.
    valueTree.removeListener (this);
}

// The status is posted while the other defaults are written at once, so it reaches the tree after
// them.
void FirmwareUpdateProperties::initValueTree()
{
    setValue (false, FirmwareUpdateStartedId, false);
    setValue (false, FirmwareUploadRunningId, false);
    // Progress is kept as one text of two numbers, so both change in a single notification; this
    // start value parses to 0 and 0.
    setValue (juce::String ("0,0"), FirmwareUploadProgressPropertyId, false);
    setFirmwareUploadStatus (FirmwareUploadStatusIdle, false);
    setValue (false, UsingLegacyCommsFormatId, false);
}

void FirmwareUpdateProperties::setFirmwareUploadStatus (const juce::String& status, bool notifySelf)
{
    // The text and the flag are captured by value because the call runs after this method has
    // returned.
    poster.post ([this, status, notifySelf] { setValue (status, FirmwareUploadStatusPropertyId, notifySelf); });
}

void FirmwareUpdateProperties::setSerialPortForFwUpdater (const juce::String& portName, bool notifySelf)
{
    setValue (portName, SerialPortNameId, notifySelf);
}

// Splits at commas and reads the first two tokens; further ones are ignored. "12,300" gives 12 and
// 300, "7" gives 7 and 0, and an empty text gives 0 and 0.
std::pair<juce::int16, juce::int16> FirmwareUpdateProperties::parseProgress (const juce::String& text)
{
    juce::StringArray tokens;
    if (text.isNotEmpty())
        tokens.addTokens (text, ",", "");

    auto number = [&tokens] (int index) -> juce::int16
    {
        const auto token = index < tokens.size() ? tokens[index] : juce::String();
        // The mask keeps the low 16 bits and the casts read them as signed: 70000 becomes 4464,
        // and 65535 becomes -1.
        return (juce::int16) (juce::uint16) (token.getLargeIntValue() & 0xffff);
    };
    return { number (0), number (1) };
}

// Runs on the thread that wrote the property, so a callback other than the status one must cope
// with being called there. An unset callback is skipped, and a property not named here is ignored.
void FirmwareUpdateProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == SerialPortNameId)
    {
        if (onSerialPortName)
            onSerialPortName (getSerialPortName());
    }
    else if (property == FirmwareUpdateInfoDownloadedId)
    {
        if (onFirmwareUpdateInfoDownloaded)
            onFirmwareUpdateInfoDownloaded (valueTree.getProperty (FirmwareUpdateInfoDownloadedId, false));
    }
    else if (property == FirmwareUploadRunningId)
    {
        if (onFirmwareUploadRunning)
            onFirmwareUploadRunning (getFirmwareUploadRunning());
    }
    else if (property == FirmwareUploadProgressPropertyId)
    {
        if (onFirmwareUploadProgress)
        {
            const auto numbers = parseProgress (valueTree.getProperty (FirmwareUploadProgressPropertyId).toString());
            onFirmwareUploadProgress (numbers.first, numbers.second);
        }
    }
    else if (property == FirmwareUploadStatusPropertyId)
    {
        // Always on the message thread, with the value of this change: read
        // when the call runs, quick changes would all report the last value
        // and a result would be announced once per change.
        const auto status = getFirmwareUploadStatus();
        // The callback is tested inside the posted call, so what counts is whether it is set when
        // the call runs, not when the status changed.
        poster.post (
            [this, status]
            {
                if (onFirmwareUploadStatus)
                    onFirmwareUploadStatus (status);
            });
    }
    else if (property == FirmwareUploadCancelTriggerPropertyId)
    {
        // A trigger: the change itself is the message, so the value is not read. The log property
        // below works the same way.
        if (onFirmwareUploadCancel)
            onFirmwareUploadCancel();
    }
    else if (property == FirmwareUploadLogId)
    {
        if (onFirmwareUploadLog)
            onFirmwareUploadLog();
    }
    else if (property == UsingLegacyCommsFormatId)
    {
        if (onUsingLegacyCommsFormat)
            onUsingLegacyCommsFormat (getUsingLegacyCommsFormat());
    }
}
