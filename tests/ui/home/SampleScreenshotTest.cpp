/*
 * Walks the sample page through idle, recording, the save dialog and the created preset, and
 * writes a picture of the controller at each stop. The first two pictures are also measured: a
 * spot below the record button must hold no halo when idle and a clear one while recording.
 */
#include "support/ScreenshotFile.h"
#include "ui/home/SampleViewTestFixture.h"


namespace
{
juce::Image shoot (juce::Component& component, const juce::String& name)
{
    // Scale 1 keeps one image pixel per component pixel, so component coordinates can index the
    // image.
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    ScreenshotFile::write ("sample", name, image);
    return image;
}

/** Pixels of the image that are grey enough to be the meter's halo. */
int greyPixelsAround (const juce::Image& image, juce::Point<int> centre, int radius)
{
    // Looks at every fourth pixel both ways: radius 40 gives 20 by 20, or 400 samples.
    int count = 0;
    for (int y = centre.y - radius; y < centre.y + radius; y += 4)
        for (int x = centre.x - radius; x < centre.x + radius; x += 4)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - p.getBlue()) < 12 && p.getBrightness() > 0.25f && p.getBrightness() < 0.7f)
                ++count;
        }
    return count;
}
} // namespace

TEST (SampleScreenshots, IdleRecordingSaveDialogAndResult)
{
    SamplePageFixture f;
    ASSERT_NE (f.page, nullptr);

    const auto meterCentre = f.page->recordButton.getBounds().getCentre();
    const auto idle = shoot (f.controller, "sample-idle");
    // The samples lie 80 to 156 pixels below the button's centre.
    EXPECT_EQ (greyPixelsAround (idle, meterCentre + juce::Point<int> (0, 120), 40), 0);

    f.click (f.page->recordButton);
    ASSERT_TRUE (f.page->recordController.isRecording()) << f.topMessage();
    f.device->pump (10);
    const auto recording = shoot (f.controller, "sample-recording");
    EXPECT_GT (f.page->levelMeter.lastDiameter, 143.0f) << "the halo reaches beyond the button";
    EXPECT_GT (greyPixelsAround (recording, meterCentre + juce::Point<int> (0, 120), 40), 10);
    // Stopped as the user stops it; the recording's dialog is cancelled.
    f.click (f.page->recordButton);
    f.click (f.saveDialog().getCancelButton());
    ASSERT_EQ (f.topName(), "SAMPLE");

    // The save needs a template preset for the active part to end in the success dialog.
    f.addTemplate (LumoMode::Lead);
    f.setActiveMode (LumoMode::Lead);
    f.answerChooserWith (f.tone ("My_Kick_2.wav"));
    f.click (f.page->importButton);
    ASSERT_EQ (f.topName(), SavePresetDialog::BrenvikViewName);
    shoot (f.controller, "sample-save-dialog");

    f.click (f.saveDialog().getOkButton());
    ASSERT_EQ (f.delays.size(), 1u);
    f.delayed.front()();
    DialogTestSupport::settle (f.controller);
    ASSERT_EQ (f.topName(), "Ok/Cancel Dialog");
    shoot (f.controller, "sample-preset-created");
}
