/*
 * Keeps one child tree per instrument under the wrapped tree and stores that instrument's counters
 * and flags as properties of it. Reads and writes alike find the child through getDeviceChild, a
 * linear search by serial number. An unknown serial number gives an invalid tree, from which the
 * getters return their defaults. Only storing a counter creates a child, so a flag can be kept
 * only once a counter has been stored for that instrument.
 */
#include "content/library/DirectoryCounters.h"

const juce::Identifier DirectoryCounters::DirectoryCountersId ("DirectoryCounters");
const juce::Identifier DirectoryCounters::DeviceDirectoryCountersId ("DeviceDirectoryCounters");
const juce::Identifier DirectoryCounters::serialNumberId ("serialNumber");
const juce::Identifier DirectoryCounters::presetDirId ("presetDir");
const juce::Identifier DirectoryCounters::songDirId ("songDir");
const juce::Identifier DirectoryCounters::samplePoolDirId ("samplePoolDir");
const juce::Identifier DirectoryCounters::skipPresetDirScanId ("skipPresetDirScan");
const juce::Identifier DirectoryCounters::skipSongDirScanId ("skipSongDirScan");
const juce::Identifier DirectoryCounters::skipSamplePoolDirScanId ("skipSamplePoolDirScan");
const juce::Identifier DirectoryCounters::forceDirScanId ("forceDirScan");

DirectoryCounters::DirectoryCounters() : ValueTreeWrapper (DirectoryCountersId) {}

juce::ValueTree DirectoryCounters::getDeviceChild (const juce::String& serialNumber) const
{
    for (const auto& child : valueTree)
        if (child.hasType (DeviceDirectoryCountersId) && child.getProperty (serialNumberId).toString() == serialNumber)
            return child;
    return {};
}

// The undo manager is ignored: the writes go straight to the tree and cannot be undone.
void DirectoryCounters::addOrSetDeviceDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId,
                                                  int value, juce::UndoManager*)
{
    if (! valueTree.isValid())
        return;
    auto child = getDeviceChild (serialNumber);
    if (child.isValid())
    {
        child.setProperty (counterId, value, nullptr);
        return;
    }
    // The child is filled before it is attached, so listeners of the parent get one added child
    // that already carries its serial number and counter.
    juce::ValueTree newChild (DeviceDirectoryCountersId);
    newChild.setProperty (serialNumberId, serialNumber, nullptr);
    newChild.setProperty (counterId, value, nullptr);
    valueTree.appendChild (newChild, nullptr);
}

void DirectoryCounters::setFlag (const juce::String& serialNumber, const juce::Identifier& flagId, bool flag)
{
    // A property cannot be set on an invalid tree, so the flag is dropped for an instrument
    // without a child.
    auto child = getDeviceChild (serialNumber);
    if (child.isValid())
        child.setProperty (flagId, flag, nullptr);
}

void DirectoryCounters::setSkipPresetDirScan (const juce::String& serialNumber, bool flag)
{
    setFlag (serialNumber, skipPresetDirScanId, flag);
}

void DirectoryCounters::setSkipSongDirScan (const juce::String& serialNumber, bool flag)
{
    setFlag (serialNumber, skipSongDirScanId, flag);
}

void DirectoryCounters::setSkipSamplePoolDirScan (const juce::String& serialNumber, bool flag)
{
    setFlag (serialNumber, skipSamplePoolDirScanId, flag);
}

bool DirectoryCounters::getSkipDirScan (const juce::String& serialNumber, const juce::Identifier& flagId) const
{
    // Reading leaves the flag set; a caller that wants it used up must set it to false itself.
    return (bool) getDeviceChild (serialNumber).getProperty (flagId, false);
}

bool DirectoryCounters::hasDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId) const
{
    return getDeviceChild (serialNumber).hasProperty (counterId);
}

int DirectoryCounters::getDirCounter (const juce::String& serialNumber, const juce::Identifier& counterId) const
{
    return (int) getDeviceChild (serialNumber).getProperty (counterId, -1);
}

// The presence test matters for a reported -1: with nothing stored, getDirCounter also gives -1
// and the two would compare equal, hiding a folder not yet listed. With 7 stored, a reported 7
// gives true and 8 gives false.
bool DirectoryCounters::isDirCounterUnchanged (const juce::String& serialNumber, const juce::Identifier& counterId,
                                               int reported) const
{
    return hasDirCounter (serialNumber, counterId) && getDirCounter (serialNumber, counterId) == reported;
}
