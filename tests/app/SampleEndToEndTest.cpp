#include "AppEndToEnd.h"

#include "device/protocol/LumoCommandSet.h"
#include "support/SamplingTestSupport.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogContent.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"
#include "ui/home/SampleView.h"
#include "ui/library/PresetLibraryView.h"
#include "ui/settings/SavePresetDialog.h"
#include "ui/settings/SavePresetDialogContent.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour pageRed (0xffff2d55), importBlue (0xff1ebeff), discGrey (0xff232323), editorGrey (0xff414141);
const char* const chooserTitle = "Select audio file to import";


/** The SAMPLE page's parts in window coordinates: the page fills the
    window above the tab bar. */
SampleView::Layout samplePage (const AppWindow& window)
{
    const auto bar = SliderView::tabBarBoundsFor (window.bounds.getWidth(), window.bounds.getHeight(), 2);
    return SampleView::layoutFor (window.bounds.getWidth(), bar.getY());
}

/** A dialog's view properties with an OK/Cancel context holding the texts
    and both functions, as its opener makes them (so no button is hidden). */
template <typename Dialog>
std::unique_ptr<Dialog> makeDialog (const juce::String& viewName, const juce::String& title, const juce::String& okText,
                                    const juce::String& cancelText)
{
    BrenvikViewProperties view (viewName, TransitionProperty::noTransition, true);
    OkCancelDialogContext context;
    context.wrapOrCreate (view.valueTree);
    context.setTitle (title);
    context.setOkButtonText (okText);
    if (cancelText.isNotEmpty())
        context.setCancelButtonText (cancelText);
    const CallableRegistry::Entry nothing ([] {});
    context.setOkFunction (nothing);
    context.setCancelFunction (nothing);
    juce::ValueTree runtime ("PavonaType");
    return std::make_unique<Dialog> (view.valueTree, juce::ValueTree ("PavonaType"), runtime);
}

std::unique_ptr<SavePresetDialog> makeSaveDialog()
{
    return makeDialog<SavePresetDialog> (SavePresetDialog::BrenvikViewName, "Save Preset", "SAVE", {});
}

std::unique_ptr<OkCancelDialogWithContext> makeResultDialog()
{
    return makeDialog<OkCancelDialogWithContext> (OkCancelDialogWithContext::BrenvikViewName, "Preset Created", "Open",
                                                  "OK");
}

std::unique_ptr<MessageDialog> makeErrorDialog()
{
    BrenvikViewProperties view (MessageDialog::BrenvikViewName, TransitionProperty::noTransition, true);
    MessageDialogProperties message;
    message.wrapOrCreate (view.valueTree);
    message.setDialogType (MessageDialogProperties::error);
    message.setMessage ("There is no available audio device.\nPlease correct audio device settings.");
    return std::make_unique<MessageDialog> (view.valueTree, juce::ValueTree ("PavonaType"),
                                            juce::ValueTree ("PavonaType"));
}

template <typename Content>
Content& contentOf (BrenvikDialog& dialog)
{
    return *dynamic_cast<Content*> (dialog.getDialogContent());
}

/** True when some pixel of the area differs clearly (as a letter from the
    field behind it) between the pictures. */
bool differs (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> where)
{
    for (int y = where.getY(); y < where.getBottom(); ++y)
        for (int x = where.getX(); x < where.getRight(); ++x)
            if (! AppWindow::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 90))
                return true;
    return false;
}

/** Where the framework's own file chooser (the machine has no native one),
    a window of its own, has its file-name field: where the same chooser,
    laid out at the window's size, has its text editor. */
juce::Rectangle<int> fileNameField (juce::Rectangle<int> chooserArea)
{
    juce::WildcardFileFilter filter (SampleView::importWildcard(), {}, {});
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode |
                                            juce::FileBrowserComponent::canSelectFiles,
                                        juce::File::getSpecialLocation (juce::File::tempDirectory), &filter, nullptr);
    juce::Component parent;
    juce::FileChooserDialogBox box (chooserTitle, {}, browser, false, juce::Colours::darkgrey, &parent);
    box.setBounds (0, 0, chooserArea.getWidth(), chooserArea.getHeight());
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return box.getLocalArea (field, field->getLocalBounds());
    ADD_FAILURE() << "the chooser has no file-name field";
    return {};
}

/** The data of every SET of the instrument's setting, in order. */
std::vector<std::vector<uint8_t>> setsOf (const SimulatedInstrument& instrument, int group, int parameter)
{
    std::vector<std::vector<uint8_t>> found;
    for (const auto& r : instrument.getDistinctRequests())
        if (r.type() == SimulatedInstrument::typeSet && r.group() == group && r.parameter() == parameter)
            found.push_back (r.data());
    return found;
}

using Sets = std::vector<std::vector<uint8_t>>;

/** Speaker on and off, and the active part (the instrument numbers its parts
    the other way round: 3 - part). */
const Sets speakerOff { { 0 } }, speakerOffThenOn { { 0 }, { 1 } };

Sets speakerSets (const SimulatedInstrument& instrument)
{
    return setsOf (instrument, LumoCommandSet::kGroupState, LumoCommandSet::kStateSpeakerEnable);
}

Sets partSets (const SimulatedInstrument& instrument)
{
    return setsOf (instrument, LumoCommandSet::kGroupSystem, LumoCommandSet::kSystemActiveMode);
}

/** The blue of the dialogs' buttons and the import button. */
bool isBlue (juce::Colour c)
{
    return c.getBlue() > 200 && c.getRed() < 120 && c.getGreen() > 150;
}

/** The PRESETS page, for the places of its controls. */
std::unique_ptr<PresetLibraryView> presetPage()
{
    juce::ValueTree none ("PavonaType");
    return std::make_unique<PresetLibraryView> (juce::ValueTree ("BrenvikViewProperties"), none, none);
}

juce::File writeSound (const juce::File& folder)
{
    return SamplingTestSupport::writeWav (folder.getChildFile ("My_Kick_2.wav"), 48000.0,
                                          SamplingTestSupport::tone440());
}

} // namespace

TEST_F (AppEndToEnd, TheSamplePageShowsItsTextsAndWithoutAnAudioDeviceSaysSoForRecording)
{
    startOnPage ("app-sample", 2);
    if (HasFatalFailure())
        return;
    auto& w = *window;

    // The page silences the instrument's speaker while it shows.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return speakerSets (instrument) == speakerOff; }, 30000))
        << speakerSets (instrument).size() << " speaker SETs";
    const auto page = samplePage (w);
    const auto discTop = juce::Point<int> (page.recordButton.getCentreX(), page.recordButton.getY() + 12);
    EXPECT_TRUE (w.waitForPicture (
        [&] (const juce::Image& idle)
        {
            return AppWindow::shows (idle, page.title, pageRed, 30) // "RECORD AUDIO"
                   && AppWindow::shows (idle, page.importButton.reduced (4), importBlue, 12) &&
                   AppWindow::near (idle.getPixelAt (discTop.x, discTop.y), discGrey, 12) &&
                   AppWindow::shows (idle, page.recordButton.withSizeKeepingCentre (60, 60), pageRed, 12);
        },
        "sample-idle"));

    // The machine has no sound card: recording says so in an error dialog
    // whose card covers the record button.
    ASSERT_TRUE (clickAndWaitFor (page.recordButton.getCentre(), "shown MessageDialog")) << logAndOutput();
    EXPECT_TRUE (readLog().contains ("There is no available audio device.")) << logAndOutput();
    EXPECT_TRUE (w.waitForColour (discTop, AppWindow::panelGrey, "sample-no-audio-device")) << logAndOutput();

    // Its OK shows the page again.
    auto okButton = [] (MessageDialog& d) -> juce::Component&
    { return contentOf<MessageDialogContent> (d).getOkButton(); };
    ASSERT_TRUE (stepAndWaitFor ([&] { return w.clickOnPart<MessageDialog> (makeErrorDialog, okButton); },
                                 "gone back from MessageDialog"))
        << logAndOutput();

    // The quit gives the instrument its speaker back.
    app->quit();
    EXPECT_EQ (speakerSets (instrument), speakerOffThenOn);
}

TEST_F (AppEndToEnd, AnImportedFileIsSavedAsAPresetWithItsSamplesAndShowsOnPresets)
{
    // A sound device of the machine's audio layer that needs no hardware, so
    // the import can be auditioned. It keeps no time (its audio runs as fast
    // as it is computed), so this walk records nothing from it.
    ASSERT_TRUE (home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n"));
    const auto sound = writeSound (home);
    // The instrument takes the part the application chooses, as the real one does.
    instrument.setHandler (SimulatedInstrument::typeSet, 1, 3,
                           [] (SimulatedInstrument& i, const SimulatedInstrument::Request& request)
                           {
                               i.setGetValue (1, 3, request.data());
                               i.sendAck (request, SimulatedInstrument::errorNone);
                           });
    startOnPage ("app-sample", 2);
    if (HasFatalFailure())
        return;
    auto& w = *window;
    const auto page = samplePage (w);
    EXPECT_TRUE (MessageLoopWait::until ([&] { return speakerSets (instrument) == speakerOff; }, 30000))
        << speakerSets (instrument).size() << " speaker SETs";
    EXPECT_TRUE (partSets (instrument).empty()) << "the instrument plays Drums, as it said";

    // The chooser: the file's name typed into its file-name field, and
    // Return chooses it.
    ASSERT_TRUE (w.clickAt (page.importButton.getCentre()));
    AppWindow chooser (home, app->pid, "app-sample", chooserTitle);
    ASSERT_TRUE (chooser.find (30000, AppWindow::chooserWidth)) << logAndOutput();
    const auto field = fileNameField (chooser.bounds);
    // Black until the window has painted.
    const auto painted = [&] (const juce::Image& image) {
        return ! AppWindow::near (image.getPixelAt (field.getRight() - 20, field.getCentreY()), juce::Colours::black,
                                  20);
    };
    ASSERT_TRUE (chooser.waitForPicture (painted));
    const auto empty = chooser.lastPassed;
    ASSERT_TRUE (chooser.clickAt (field.getCentre()));
    ASSERT_TRUE (chooser.pressKey ("End"));
    ASSERT_TRUE (chooser.typeText (sound.getFileName()));
    EXPECT_TRUE (chooser.waitForPicture ([&] (const juce::Image& image)
                                         { return painted (image) && differs (image, empty, field); },
                                         "sample-file-chooser"));
    ASSERT_TRUE (stepAndWaitFor ([&] { return chooser.pressKey ("Return"); }, "Importing: " + sound.getFullPathName()))
        << logAndOutput();
    ASSERT_TRUE (waitForLog ("shown Save Preset Dialog", 60000)) << logAndOutput();

    // A sample on Drums is saved for Lead: the instrument is switched to it.
    EXPECT_TRUE (MessageLoopWait::until ([&] { return partSets (instrument) == Sets { { 0 } }; }, 30000))
        << partSets (instrument).size() << " part SETs";

    // The dialog offers the name from the file; the user types another.
    auto nameField = [] (SavePresetDialog& d) -> juce::Component&
    { return contentOf<SavePresetDialogContent> (d).nameEditor; };
    auto saveButton = [] (SavePresetDialog& d) -> juce::Component&
    { return contentOf<SavePresetDialogContent> (d).getOkButton(); };
    const auto reference = makeSaveDialog();
    reference->setSize (w.bounds.getWidth(), w.bounds.getHeight());
    auto& editor = contentOf<SavePresetDialogContent> (*reference).nameEditor;
    const auto editorPoint =
        reference->getLocalPoint (&editor, juce::Point<int> (editor.getWidth() - 20, editor.getHeight() / 2));
    auto& okOfReference = contentOf<SavePresetDialogContent> (*reference).getOkButton();
    const auto savePoint =
        reference->getLocalPoint (&okOfReference, juce::Point<int> (8, okOfReference.getHeight() / 2));
    const auto dialogShown = [&] (const juce::Image& image)
    {
        return AppWindow::near (image.getPixelAt (editorPoint.x, editorPoint.y), editorGrey, 6) &&
               isBlue (image.getPixelAt (savePoint.x, savePoint.y));
    };
    ASSERT_TRUE (w.waitForPicture (dialogShown, "sample-save-dialog")) << logAndOutput();
    const auto offered = w.lastPassed;
    const auto nameArea = reference->getLocalArea (&editor, editor.getLocalBounds());
    ASSERT_TRUE (w.clickOnPart<SavePresetDialog> (makeSaveDialog, nameField));
    ASSERT_TRUE (w.pressKey ("End"));
    ASSERT_TRUE (w.typeText (juce::String::repeatedString ("\b", 20) + "Kick"));
    // The dialog takes the name a moment after the keys (the field tells of
    // its change by a posted message): SAVE is clicked once it has.
    ASSERT_TRUE (waitForLog ("preset name: Kick")) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return dialogShown (image) && differs (image, offered, nameArea); },
                                   "sample-save-dialog-named"));
    ASSERT_TRUE (stepAndWaitFor ([&] { return w.clickOnPart<SavePresetDialog> (makeSaveDialog, saveButton); },
                                 "gone back from Save Preset Dialog"))
        << logAndOutput();
    ASSERT_TRUE (waitForLog ("shown Ok/Cancel Dialog")) << logAndOutput();
    const auto result = makeResultDialog();
    result->setSize (w.bounds.getWidth(), w.bounds.getHeight());
    auto& resultOk = contentOf<OkCancelDialogWithContextContent> (*result).getCancelButton();
    const auto resultOkPoint = result->getLocalPoint (&resultOk, juce::Point<int> (8, resultOk.getHeight() / 2));
    EXPECT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return isBlue (image.getPixelAt (resultOkPoint.x, resultOkPoint.y)); },
                                   "sample-preset-created"))
        << logAndOutput();

    // The preset and its samples are in the user library.
    const auto common = home.getChildFile ("Documents/Nuvrasol/Common");
    const auto presets =
        common.getChildFile ("Presets").findChildFiles (juce::File::findFiles, true, "Kick_*.nuvrapreset");
    ASSERT_EQ (presets.size(), 1) << logAndOutput();
    EXPECT_EQ (presets[0].getParentDirectory().getFileName(), "Lead") << "a sample on Drums is saved for Lead";
    juce::Array<juce::File> samples;
    for (const auto& wav : common.getChildFile ("SamplePools").findChildFiles (juce::File::findFiles, true, "*.wav"))
        if (wav.getParentDirectory().getFileName() == "Kick")
            samples.add (wav);
    EXPECT_FALSE (samples.isEmpty()) << logAndOutput();

    // "OK" leaves the result; PRESETS, away from SAMPLE, gives the speaker
    // back, and its search finds the new preset by its name among the Lead
    // presets.
    auto okButton = [] (OkCancelDialogWithContext& d) -> juce::Component&
    { return contentOf<OkCancelDialogWithContextContent> (d).getCancelButton(); };
    ASSERT_TRUE (stepAndWaitFor ([&] { return w.clickOnPart<OkCancelDialogWithContext> (makeResultDialog, okButton); },
                                 "gone back from Ok/Cancel Dialog"))
        << logAndOutput();
    ASSERT_TRUE (showPage (0, 2)) << logAndOutput();
    EXPECT_TRUE (MessageLoopWait::until ([&] { return speakerSets (instrument) == speakerOffThenOn; }, 30000))
        << speakerSets (instrument).size() << " speaker SETs";
    const auto searchButton = w.partOf<PresetLibraryView> (
        presetPage, [] (PresetLibraryView& v) -> juce::Component& { return v.searchButton; });
    ASSERT_TRUE (w.clickAt (searchButton.getCentre()));
    ASSERT_TRUE (w.typeText ("Kick"));
    EXPECT_TRUE (waitForLog ("filter \"Kick\" shows 1: Kick")) << logAndOutput();
    EXPECT_TRUE (w.waitForPicture (w.tabLit (0), "sample-presets"));

    const auto uuid = presets[0].getFileNameWithoutExtension().fromLastOccurrenceOf ("_", false, false);
    app->quit();
    EXPECT_TRUE (RunningApp::readText (lumoFolder.getChildFile ("app.properties")).contains (uuid))
        << "the preset's place is kept in the location index";
}
