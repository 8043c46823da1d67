/*
 * Names the export record's properties and their text values, and turns property changes into
 * callbacks. A writer sets a property on the tree; a record registered as a listener on that tree
 * then receives valueTreePropertyChanged, which picks the callback by property name and passes on
 * the new progress or status. A change of the export type calls nothing, so its value has to be
 * read from the tree.
 */
#include "export/ExportProperties.h"

const juce::Identifier ExportProperties::ExportPropertiesId ("Export");
const juce::Identifier ExportProperties::ExportProgressPropertyId ("exportProgress");
const juce::Identifier ExportProperties::ExportStatusPropertyId ("exportStatus");
const juce::Identifier ExportProperties::ExportCancelTriggerPropertyId ("exportCancel");
const juce::Identifier ExportProperties::ExportTypePropertyId ("exportType");

const juce::String ExportProperties::ExportStatusIdle ("idle");
const juce::String ExportProperties::ExportStatusExporting ("exporting");
const juce::String ExportProperties::ExportStatusSuccess ("success");
const juce::String ExportProperties::ExportStatusFailed ("failed");
const juce::String ExportProperties::ExportStatusCancelled ("cancelled");

const juce::String ExportProperties::ExportTypeVideo ("video");
const juce::String ExportProperties::ExportTypeAudio ("audio");
const juce::String ExportProperties::ExportTypeMidi ("midi");

ExportProperties::ExportProperties() : ValueTreeWrapper (ExportPropertiesId)
{
    onlyOnChange = true;
}

void ExportProperties::initValueTree()
{
    // Only progress and status get starting values; the type and the cancel trigger are left alone
    // here.
    setValue (0.0f, ExportProgressPropertyId, false);
    setValue (ExportStatusIdle, ExportStatusPropertyId, false);
}

void ExportProperties::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == ExportProgressPropertyId)
    {
        if (onExportProgress)
            onExportProgress ((float) (double) tree.getProperty (id));
    }
    else if (id == ExportStatusPropertyId)
    {
        if (onExportStatus)
            onExportStatus (tree.getProperty (id).toString());
    }
    else if (id == ExportCancelTriggerPropertyId)
    {
        // The trigger's value is not looked at: any reported change of it, in either direction,
        // counts as a cancel.
        if (onExportCancel)
            onExportCancel();
    }
}
