/*
 * Listens to a device tree for its whole lifetime, keeping the upload statuses and counting log
 * property changes, also from nodes below it. One lock guards both records, so they can be read
 * while another thread writes.
 */
#include "support/FirmwareStatusRecorder.h"

#include "firmware/FirmwareUpdateProperties.h"
#include "support/MessageLoopWait.h"

FirmwareStatusRecorder::FirmwareStatusRecorder (juce::ValueTree runtimeDeviceTree) : tree (runtimeDeviceTree)
{
    tree.addListener (this);
}

FirmwareStatusRecorder::~FirmwareStatusRecorder()
{
    tree.removeListener (this);
}

void FirmwareStatusRecorder::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    const juce::ScopedLock sl (lock);
    // JUCE reports only real changes, so setting an equal status twice in a row records it once.
    if (property == FirmwareUpdateProperties::FirmwareUploadStatusPropertyId)
        recorded.add (node.getProperty (property).toString());
    else if (property == FirmwareUpdateProperties::FirmwareUploadLogId)
        ++toggles;
}

juce::StringArray FirmwareStatusRecorder::statuses() const
{
    const juce::ScopedLock sl (lock);
    return recorded;
}

juce::String FirmwareStatusRecorder::last() const
{
    const juce::ScopedLock sl (lock);
    return recorded.isEmpty() ? juce::String() : recorded[recorded.size() - 1];
}

int FirmwareStatusRecorder::logToggles() const
{
    const juce::ScopedLock sl (lock);
    return toggles;
}

bool FirmwareStatusRecorder::waitForLast (const juce::String& status, int timeoutMs) const
{
    // Each look takes the lock only briefly, so new statuses can arrive during the wait. A status
    // already followed by another no longer matches.
    return MessageLoopWait::until ([&] { return last() == status; }, timeoutMs);
}
