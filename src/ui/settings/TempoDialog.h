#pragma once

#include "ui/framework/BrenvikDialog.h"

/** The view "Edit Tempo": the bottom sheet that sets a song's tempo and,
    for the instrument's current song, its metronome. */
class TempoDialog : public BrenvikDialog
{
public:
    static const juce::String BrenvikViewName;

    TempoDialog (const juce::ValueTree& viewTree, const juce::ValueTree& persistentDeviceTree,
                 const juce::ValueTree& runtimeDeviceTree);
    ~TempoDialog() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoDialog)
};
