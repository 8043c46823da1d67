/*
 * Checks the "Export" node that ExportProperties keeps under a runtime tree: what it holds after
 * creation, that a second binding finds the same node and values, and which writes another record
 * hears. One record writes; a second one, or an ExportStatusRecorder on the same tree, observes.
 */
#include "support/ExportStatusRecorder.h"

#include <gtest/gtest.h>


TEST (ExportPropertiesTest, CreatingTheNodeWritesProgressAndStatusOnlyAndBindingAgainKeepsValues)
{
    juce::ValueTree runtime ("Lumo");
    ExportProperties created;
    created.wrapOrCreate (runtime);

    const auto node = runtime.getChildWithName ("Export");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getNumProperties(), 2);
    EXPECT_EQ ((double) node.getProperty ("exportProgress"), 0.0);
    EXPECT_EQ (node.getProperty ("exportStatus").toString(), "idle");

    // Both values differ from the starting 0.0 and "idle", or a second binding that reset the node
    // would go unnoticed.
    created.setValue (juce::String ("success"), ExportProperties::ExportStatusPropertyId, false);
    created.setValue (0.75f, ExportProperties::ExportProgressPropertyId, false);
    ExportProperties again;
    again.wrapOrCreate (runtime);
    EXPECT_EQ (runtime.getNumChildren(), 1);
    EXPECT_EQ (again.valueTree.getProperty ("exportStatus").toString(), "success");
    EXPECT_FLOAT_EQ ((float) (double) again.valueTree.getProperty ("exportProgress"), 0.75f);
}

TEST (ExportPropertiesTest, OtherRecordsHearChangesButNotUnchangedValuesOrTheType)
{
    juce::ValueTree runtime ("Lumo");
    ExportProperties writer;
    writer.wrapOrCreate (runtime);
    ExportStatusRecorder listener (runtime);

    writer.setValue (juce::String ("success"), ExportProperties::ExportStatusPropertyId, false);
    // Equal to the stored value, so the recorder must still hold a single status.
    writer.setValue (juce::String ("success"), ExportProperties::ExportStatusPropertyId, false);
    writer.setValue (0.5f, ExportProperties::ExportProgressPropertyId, false);
    writer.setValue (juce::String ("audio"), ExportProperties::ExportTypePropertyId, false);
    // A toggle changes the value whichever way it flips, so two toggles are heard as two cancels.
    writer.toggleValue (ExportProperties::ExportCancelTriggerPropertyId, false); // false -> true
    writer.toggleValue (ExportProperties::ExportCancelTriggerPropertyId, false); // true -> false

    EXPECT_EQ (listener.statuses, juce::StringArray ("success"));
    EXPECT_EQ (listener.progress, std::vector<float> { 0.5f });
    EXPECT_EQ (listener.cancels, 2);
}
