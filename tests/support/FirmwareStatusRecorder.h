#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Records every "firmwareUploadStatus" written below a runtime device tree,
    in order, as it is written (on the message thread), and counts the log
    trigger's toggles. */
class FirmwareStatusRecorder : private juce::ValueTree::Listener
{
public:
    explicit FirmwareStatusRecorder (juce::ValueTree runtimeDeviceTree);
    ~FirmwareStatusRecorder() override;

    juce::StringArray statuses() const;
    juce::String last() const;
    int logToggles() const;

    /** Pumps the message loop until the last status is status (bounded). */
    bool waitForLast (const juce::String& status, int timeoutMs = 20000) const;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree tree;
    mutable juce::CriticalSection lock;
    juce::StringArray recorded;
    int toggles = 0;
};
