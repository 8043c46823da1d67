/*
 * Renders the metadata sheets and the image picker with sample content and writes each as a
 * picture, so that their look can be checked by eye. One fixture supplies a song, a preset and
 * some stock pictures, and a single controller goes from view to view, with each shot taken of the
 * controller's whole area once messages have run. The assertions check that the expected views
 * open, not how they look.
 */
#include "MetadataTestSupport.h"
#include "support/MessageLoopWait.h"
#include "support/ScreenshotFile.h"
#include "support/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace MetadataTestSupport;

namespace
{
void shoot (const juce::String& name, ViewController& controller)
{
    // Several rounds, because handling one batch of messages can post further ones that still
    // change the picture.
    for (int i = 0; i < 3; ++i)
    {
        DialogTestSupport::settle (controller);
        MessageLoopWait::runPostedMessages (5000);
    }
    ScreenshotFile::write ("metadata", name,
                           controller.createComponentSnapshot (controller.getLocalBounds(), true, 1.0f));
}
} // namespace

TEST (MetadataScreenshots, ViewerEditorAndCoverPicker)
{
    ASSERT_TRUE (X11TestDisplay::internWindowManagerAtoms()) << "needs an X display (run under xvfb-run)";
    X11TestDisplay::ignoreErrorsForTheWholeProcess();

    Fixture f;
    const auto folder = f.common.getChildFile ("Images");
    const juce::Colour colours[] = { juce::Colours::orange,  juce::Colours::teal,  juce::Colours::purple,
                                     juce::Colours::crimson, juce::Colours::olive, juce::Colours::steelblue,
                                     juce::Colours::gold };
    for (int i = 0; i < 7; ++i)
        writePicture (folder.getChildFile ("StockArt" + juce::String (i) + "_x.png"), colours[i]);

    auto song = f.addSong ("Late Train");
    song.setProperty (MediaEntry::descriptionId,
                      "A slow night ride through the city, bass and chords only, with a lead that comes in late.",
                      nullptr);
    // Names one of the pictures written above, the one with index 2 and so purple, from the folder
    // that is handed to the picker.
    MediaEntry (song).setCoverImage ("StockArt2_x.png");
    const auto preset = f.addPreset ("Mellow");
    f.prepare (folder);
    f.controller.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    f.controller.setVisible (true);

    auto* viewer = f.open<Viewer> (song);
    ASSERT_NE (viewer, nullptr);
    shoot ("viewer-song", f.controller);
    viewer->closeOnce();
    f.settle();

    ASSERT_NE (f.open<Viewer> (preset), nullptr);
    shoot ("viewer-preset", f.controller);
    f.controller.goBack (false);
    f.settle();

    auto* editor = f.open<Editor> (song);
    ASSERT_NE (editor, nullptr);
    shoot ("editor", f.controller);

    editor->coverButton->triggerClick();
    f.settle();
    ASSERT_NE (dynamic_cast<ImageSelectorView*> (f.controller.getTopView()), nullptr);
    shoot ("picker", f.controller);

    // Takes the window down while the fixture's trees and folders still exist.
    f.controller.removeFromDesktop();
}
