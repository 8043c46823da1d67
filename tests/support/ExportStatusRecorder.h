#pragma once

#include "export/ExportProperties.h"

#include <vector>

/** Test support: a second record on a runtime tree's "Export" node, as a view
    would wrap it, keeping every progress value, status and cancel it hears
    (on the message thread, where the export's writes arrive). */
struct ExportStatusRecorder
{
    explicit ExportStatusRecorder (const juce::ValueTree& runtime)
    {
        record.wrap (runtime);
        record.onExportProgress = [this] (float v) { progress.push_back (v); };
        record.onExportStatus = [this] (juce::String s) { statuses.add (s); };
        record.onExportCancel = [this] { ++cancels; };
        record.valueTree.addListener (&record);
    }
    ~ExportStatusRecorder() { record.valueTree.removeListener (&record); }

    ExportProperties record;
    std::vector<float> progress;
    juce::StringArray statuses;
    int cancels = 0;
};
