#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** The "Export" record of one song export under the runtime device tree:
    progress, status, the cancel trigger and the chosen export type. The export
    thread writes it through posted calls, so every change, and every callback
    of a listening record, arrives on the message thread. */
class ExportProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier ExportPropertiesId;
    static const juce::Identifier ExportProgressPropertyId;
    static const juce::Identifier ExportStatusPropertyId;
    static const juce::Identifier ExportCancelTriggerPropertyId;
    static const juce::Identifier ExportTypePropertyId;

    static const juce::String ExportStatusIdle;
    static const juce::String ExportStatusExporting;
    static const juce::String ExportStatusSuccess;
    static const juce::String ExportStatusFailed;
    static const juce::String ExportStatusCancelled;

    static const juce::String ExportTypeVideo;
    static const juce::String ExportTypeAudio;
    static const juce::String ExportTypeMidi;

    ExportProperties();
    ~ExportProperties() override = default;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;

    std::function<void (float)> onExportProgress;
    std::function<void (juce::String)> onExportStatus;
    /** Runs on the thread that toggles the trigger: it should only set a flag. */
    std::function<void()> onExportCancel;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportProperties)
};
