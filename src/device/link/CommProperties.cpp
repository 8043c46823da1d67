/*
 * Keeps the connection's state in a value tree node and turns changes of that node into callbacks.
 * Setters write through setValue; a change arrives in valueTreePropertyChanged, which picks the
 * matching std::function and hands it the value read back from the tree. An error report takes two
 * steps: the text goes into a process-wide list under that list's lock, then a boolean in the node
 * is flipped so that other records know to look. The static keep functions do the first step alone
 * and need no record.
 */
#include "device/link/CommProperties.h"

#include "foundation/DebugLog.h"

const juce::Identifier CommProperties::CommPropertiesId ("CommProperties");
const juce::Identifier CommProperties::ConnectionStatusPropertyId ("connectedStatus");
const juce::Identifier CommProperties::EnabledPropertyId ("enabled");
const juce::Identifier CommProperties::FirmwareVersionId ("firmwareVersion");
const juce::Identifier CommProperties::HardwareSerialNumberId ("hardwareSerialNumber");
const juce::Identifier CommProperties::ReportCommsErrorPropertyId ("reportCommsError");
const juce::Identifier CommProperties::ReportCriticalCommsErrorPropertyId ("reportCriticalCommsError");
const juce::Identifier CommProperties::midiPortNameId ("midiPortNameId");
const juce::Identifier CommProperties::RequestUserCallbackPropertyId ("requestUserCallback");
const juce::Identifier CommProperties::UserCallbackPropertyId ("userCallback");
const juce::Identifier CommProperties::allowUsbMidi4AllId ("allowUsbMidi4All");

const juce::String CommProperties::allowUsbMidi4AllAppArg ("usbmidi");
const juce::String CommProperties::defaultFirmwareVersion ("-.-.-");
const juce::String CommProperties::defaultHardwareSerialNumber ("---------");

juce::StringArray CommProperties::commsErrors;
juce::CriticalSection CommProperties::commsErrorsCS;
juce::StringArray CommProperties::criticalCommsErrors;
juce::CriticalSection CommProperties::criticalCommsErrorsCS;

// Starting values are written with notify off. The two callback tokens and allowUsbMidi4All get
// none here; getAllowUsbMidi4All supplies false itself while the property is missing.
void CommProperties::initValueTree()
{
    setValue ((int) NotConnected, ConnectionStatusPropertyId, false);
    setValue (false, EnabledPropertyId, false);
    setValue (defaultFirmwareVersion, FirmwareVersionId, false);
    setValue (defaultHardwareSerialNumber, HardwareSerialNumberId, false);
    setValue (false, ReportCommsErrorPropertyId, false);
    setValue (false, ReportCriticalCommsErrorPropertyId, false);
    setValue (juce::String(), midiPortNameId, false);
}

// Callbacks are optional, and each is tested first because calling an empty std::function throws.
// Changes to midiPortNameId and allowUsbMidi4All match no branch and pass without a callback.
void CommProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ConnectionStatusPropertyId)
    {
        if (onConnectedStatus)
            onConnectedStatus (getConnectionStatus());
    }
    else if (property == EnabledPropertyId)
    {
        if (onEnabled)
            onEnabled (getEnabled());
    }
    else if (property == FirmwareVersionId)
    {
        if (onFirmwareVersion)
            onFirmwareVersion (getFirmwareVersion());
    }
    else if (property == HardwareSerialNumberId)
    {
        if (onHardwareSerialNumber)
            onHardwareSerialNumber (getHardwareSerialNumber());
    }
    else if (property == ReportCommsErrorPropertyId)
    {
        // The flag's value carries no meaning, so it is not passed on: successive reports flip it
        // false, true, false, and either change means that the error list should be read.
        if (onReportCommsError)
            onReportCommsError();
    }
    else if (property == ReportCriticalCommsErrorPropertyId)
    {
        if (onReportCriticalCommsError)
            onReportCriticalCommsError();
    }
    else if (property == RequestUserCallbackPropertyId)
    {
        // The property holds the 64-bit token itself. A value tree reports only real changes, so
        // writing the same token twice in a row calls back once.
        if (onRequestUserCallback)
            onRequestUserCallback ((juce::int64) valueTree.getProperty (RequestUserCallbackPropertyId));
    }
    else if (property == UserCallbackPropertyId)
    {
        if (onUserCallback)
            onUserCallback ((juce::int64) valueTree.getProperty (UserCallbackPropertyId));
    }
}

void CommProperties::setConnectionStatus (ConnectionStatus status, bool notify)
{
    setValue ((int) status, ConnectionStatusPropertyId, notify);
}

CommProperties::ConnectionStatus CommProperties::getConnectionStatus() const
{
    // The cast is unchecked: a stored 3 would come back as a value that no enumerator names.
    return (ConnectionStatus) (int) valueTree.getProperty (ConnectionStatusPropertyId, (int) NotConnected);
}

void CommProperties::setFirmwareVersion (const juce::String& version, bool notify)
{
    setValue (version, FirmwareVersionId, notify);
}

juce::String CommProperties::getFirmwareVersion() const
{
    return valueTree.getProperty (FirmwareVersionId, defaultFirmwareVersion).toString();
}

void CommProperties::setHardwareSerialNumber (const juce::String& serialNumber, bool notify)
{
    setValue (serialNumber, HardwareSerialNumberId, notify);
}

juce::String CommProperties::getHardwareSerialNumber() const
{
    return valueTree.getProperty (HardwareSerialNumberId, defaultHardwareSerialNumber).toString();
}

bool CommProperties::getEnabled() const
{
    return valueTree.getProperty (EnabledPropertyId, false);
}

juce::String CommProperties::getMidiPortName() const
{
    return valueTree.getProperty (midiPortNameId).toString();
}

bool CommProperties::getAllowUsbMidi4All() const
{
    return valueTree.getProperty (allowUsbMidi4AllId, false);
}

bool CommProperties::isWiredConnection (CommType type) const
{
    if (type == SerialCommType)
        return true;
    // The match is case-sensitive, and an empty port name counts as wired because it does not
    // contain the word.
    if (type == MidiCommType)
        return ! getMidiPortName().contains ("Bluetooth");
    return false;
}

int CommProperties::getDeviceModel() const
{
    // The placeholder serial number is nine dashes long, so without this test a disconnected
    // record would be taken for model 1. For the same reason the real serial number has to be in
    // the tree before the status becomes Connected.
    if (getConnectionStatus() != Connected)
        return 0;

    switch (getHardwareSerialNumber().length())
    {
        case 9:
            return 1;
        case 10:
            return 2;
        default:
            return 0;
    }
}

// Only a text equal to the last one kept is dropped: reports A, A, B, A leave A, B, A. The log
// line is written before that test, so it appears for repeats too.
void CommProperties::keepGeneralCommsError (const juce::String& text)
{
    DebugLog ("Comm", "[comms error: " + text + " ]");
    const juce::ScopedLock lock (commsErrorsCS);
    // Nothing is ever removed from the list, so a report repeated while a
    // condition lasts (a stalled MIDI link, every few seconds) is kept once.
    if (commsErrors.isEmpty() || commsErrors[commsErrors.size() - 1] != text)
        commsErrors.add (text);
}

// Unlike the general list, this one keeps repeats, so its size equals the number of critical
// reports.
void CommProperties::keepCriticalCommsError (const juce::String& text)
{
    DebugLog ("Comm", "[critical comms error: " + text + " ]");
    const juce::ScopedLock lock (criticalCommsErrorsCS);
    criticalCommsErrors.add (text);
}

// The text is stored before the flag flips, so a record that reacts by calling getCommsErrors
// finds it there. The list's lock is already released by then, and the flag flips even when the
// text was a repeat that was not stored.
void CommProperties::reportGeneralCommsError (const juce::String& text)
{
    keepGeneralCommsError (text);
    toggleValue (ReportCommsErrorPropertyId, false);
}

void CommProperties::reportCriticalCommsError (const juce::String& text)
{
    keepCriticalCommsError (text);
    toggleValue (ReportCriticalCommsErrorPropertyId, false);
}

juce::StringArray CommProperties::getCommsErrors()
{
    const juce::ScopedLock lock (commsErrorsCS);
    // The copy is made before the lock is released, so the caller can walk it while other threads
    // add texts.
    return commsErrors;
}

juce::StringArray CommProperties::getCriticalCommsErrors()
{
    const juce::ScopedLock lock (criticalCommsErrorsCS);
    return criticalCommsErrors;
}
