#include "AppEndToEnd.h"

#include "audio/sampling/SamplingTestSupport.h"
#include "ui/framework/MessageDialog.h"
#include "ui/framework/MessageDialogContent.h"
#include "ui/framework/MessageDialogProperties.h"
#include "ui/framework/OkCancelDialogContext.h"
#include "ui/framework/OkCancelDialogWithContext.h"
#include "ui/framework/OkCancelDialogWithContextContent.h"
#include "ui/home/SampleView.h"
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
std::unique_ptr<Dialog> makeDialog (const juce::String& viewName, const juce::String& title,
                                    const juce::String& okText, const juce::String& cancelText)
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
    return makeDialog<OkCancelDialogWithContext> (OkCancelDialogWithContext::BrenvikViewName, "Preset Created",
                                                  "Open", "OK");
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

/** The framework's own file chooser (the machine has no native one): a
    window of its own, found by its title; its file-name field is where the
    same chooser, laid out at the window's size, has its text editor. */
struct FileChooserWindow
{
    /** Waits for the window and for its size to settle: it opens at its
        smallest size and then takes its default one. */
    bool find (int pid)
    {
        juce::Rectangle<int> last;
        return MessageLoopWait::until (
            [&]
            {
                window = X11TestDisplay::findWindow (chooserTitle, pid);
                const bool settled = window != 0 && X11TestDisplay::getWindowArea (window, area)
                                     && area.getWidth() > 300 && area == last;
                last = area;
                return settled;
            },
            20000);
    }

    juce::Rectangle<int> fileNameField() const
    {
        juce::WildcardFileFilter filter (SampleView::importWildcard(), {}, {});
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode
                                                | juce::FileBrowserComponent::canSelectFiles,
                                            juce::File::getSpecialLocation (juce::File::tempDirectory), &filter,
                                            nullptr);
        juce::Component parent;
        juce::FileChooserDialogBox box (chooserTitle, {}, browser, false, juce::Colours::darkgrey, &parent);
        box.setBounds (0, 0, area.getWidth(), area.getHeight());
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return box.getLocalArea (field, field->getLocalBounds());
        ADD_FAILURE() << "the chooser has no file-name field";
        return {};
    }

    /** Types the name of a file in the folder it shows and presses Return.
        A first click may only give the window the keyboard: it clicks until
        the first letter shows in the field. */
    bool choose (const juce::String& fileName, const juce::String& pictureName = {})
    {
        const auto field = fileNameField();
        const auto empty = grab();
        bool typing = false;
        for (int attempt = 0; attempt < 5 && ! typing; ++attempt)
        {
            if (! X11TestDisplay::clickAt (window, field.getCentreX(), field.getCentreY())
                || ! X11TestDisplay::pressKey (window, "End") || ! X11TestDisplay::typeText (window, fileName.substring (0, 1)))
                return false;
            typing = MessageLoopWait::until ([&] { return differs (grab(), empty, field); }, 3000);
        }
        if (! typing || ! X11TestDisplay::typeText (window, fileName.substring (1)))
            return false;
        if (pictureName.isNotEmpty())
            grab (pictureName);
        return X11TestDisplay::pressKey (window, "Return");
    }

    /** The chooser's picture, kept beside the app window's when named. */
    juce::Image grab (const juce::String& name = {})
    {
        const auto png = name.isNotEmpty() ? ScreenshotFile::folder ("app-sample").getChildFile (name + ".png")
                                           : juce::File::createTempFile (".png");
        const auto dump = png.withFileExtension (".xwd");
        juce::ChildProcess xwd, convert;
        if (xwd.start (juce::StringArray { "xwd", "-silent", "-id", juce::String (window), "-out", dump.getFullPathName() })
            && xwd.waitForProcessToFinish (30000)
            && convert.start (juce::StringArray { "convert", "xwd:" + dump.getFullPathName(), "png:" + png.getFullPathName() }))
            convert.waitForProcessToFinish (30000);
        dump.deleteFile();
        const auto image = juce::ImageFileFormat::loadFrom (png);
        if (name.isEmpty())
            png.deleteFile();
        return image;
    }

    unsigned long window = 0;
    juce::Rectangle<int> area;
};

/** Waits until two pictures in a row agree at the points: a dialog sliding
    in has come to rest. */
bool waitForStill (AppWindow& window, const std::vector<juce::Point<int>>& points)
{
    juce::Image last;
    return MessageLoopWait::until (
        [&]
        {
            const auto image = window.grab();
            bool same = last.isValid();
            for (auto p : points)
                same = same && AppWindow::near (image.getPixelAt (p.x, p.y), last.getPixelAt (p.x, p.y), 0);
            last = image;
            return same;
        },
        20000);
}

juce::File writeSound (const juce::File& folder)
{
    return SamplingTestSupport::writeWav (folder.getChildFile ("My_Kick_2.wav"), 48000.0, SamplingTestSupport::tone440());
}

int count (const juce::String& text, const juce::String& part)
{
    int n = 0;
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++n;
    return n;
}
} // namespace

TEST_F (AppEndToEnd, TheSamplePageWithoutAnAudioDeviceSaysSoForRecordingAndImport)
{
    const auto sound = writeSound (home);
    startOnPage ("app-sample", 2);
    if (HasFatalFailure())
        return;
    auto& w = *window;

    const auto page = samplePage (w);
    const auto idle = w.grab ("sample-idle");
    EXPECT_TRUE (AppWindow::shows (idle, page.title, pageRed, 30)) << "RECORD AUDIO";
    EXPECT_TRUE (AppWindow::shows (idle, page.importButton.reduced (4), importBlue, 12));
    EXPECT_TRUE (AppWindow::near (idle.getPixelAt (page.recordButton.getCentreX(), page.recordButton.getY() + 12),
                                  discGrey, 12));
    EXPECT_TRUE (AppWindow::shows (idle, page.recordButton.withSizeKeepingCentre (60, 60), pageRed, 12));

    // The machine has no sound card: recording says so in an error dialog.
    ASSERT_TRUE (w.clickAt (page.recordButton.getCentre()));
    ASSERT_TRUE (waitForLog ("There is no available audio device.")) << logAndOutput();
    ASSERT_TRUE (waitForLog ("navigating to MessageDialog")) << logAndOutput();
    ASSERT_TRUE (waitForStill (w, { page.recordButton.getCentre(), page.importButton.getCentre(), { 20, 20 } }));
    const auto message = w.grab ("sample-no-audio-device");
    EXPECT_FALSE (AppWindow::near (message.getPixelAt (page.recordButton.getCentreX(), page.recordButton.getY() + 12),
                                   discGrey, 3))
        << "the dialog covers the page";

    // Its OK shows the page again.
    auto okButton = [] (MessageDialog& d) -> juce::Component& { return contentOf<MessageDialogContent> (d).getOkButton(); };
    ASSERT_TRUE (w.clickOnPart<MessageDialog> (makeErrorDialog, okButton));
    ASSERT_TRUE (waitForLog ("going back from MessageDialog")) << logAndOutput();
    ASSERT_TRUE (w.waitForPage (2)) << logAndOutput();

    // An imported file cannot be auditioned either: the second error.
    ASSERT_TRUE (w.clickAt (page.importButton.getCentre()));
    FileChooserWindow chooser;
    ASSERT_TRUE (chooser.find (app->pid)) << logAndOutput();
    ASSERT_TRUE (chooser.choose (sound.getFileName()));
    ASSERT_TRUE (waitForLog ("Importing: " + sound.getFullPathName())) << logAndOutput();
    ASSERT_TRUE (MessageLoopWait::until ([&] { return count (readLog(), "navigating to MessageDialog") == 2; }, 20000))
        << logAndOutput();
    EXPECT_FALSE (readLog().contains ("navigating to Save Preset Dialog"));
    app->quit();
}

TEST_F (AppEndToEnd, AnImportedFileIsSavedAsAPresetWithItsSamplesAndShowsOnPresets)
{
    // A sound device of the machine's audio layer that needs no hardware: it
    // takes what is played and gives silence.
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

    ASSERT_TRUE (w.clickAt (page.importButton.getCentre()));
    FileChooserWindow chooser;
    ASSERT_TRUE (chooser.find (app->pid)) << logAndOutput();
    ASSERT_TRUE (chooser.choose (sound.getFileName(), "sample-file-chooser"));
    ASSERT_TRUE (waitForLog ("Importing: " + sound.getFullPathName())) << logAndOutput();
    ASSERT_TRUE (waitForLog ("navigating to Save Preset Dialog")) << logAndOutput();

    // The dialog offers the name from the file; the user types another.
    auto nameField = [] (SavePresetDialog& d) -> juce::Component&
    { return contentOf<SavePresetDialogContent> (d).nameEditor; };
    auto saveButton = [] (SavePresetDialog& d) -> juce::Component&
    { return contentOf<SavePresetDialogContent> (d).getOkButton(); };
    const auto reference = makeSaveDialog();
    reference->setSize (w.bounds.getWidth(), w.bounds.getHeight());
    auto& editor = contentOf<SavePresetDialogContent> (*reference).nameEditor;
    const auto editorPoint = reference->getLocalPoint (&editor, juce::Point<int> (editor.getWidth() - 20, editor.getHeight() / 2));
    ASSERT_TRUE (w.waitForPicture ([&] (const juce::Image& image)
                                   { return AppWindow::near (image.getPixelAt (editorPoint.x, editorPoint.y), editorGrey, 6); }))
        << logAndOutput();
    ASSERT_TRUE (waitForStill (w, { editorPoint, { 20, 20 } }));
    w.grab ("sample-save-dialog");

    // The first click after the chooser closed may only bring the keyboard
    // back to the window: click until a key reaches the field (its last
    // letter goes), then replace the rest.
    const auto offered = w.grab();
    const auto field = reference->getLocalArea (&editor, editor.getLocalBounds());
    bool typing = false;
    for (int attempt = 0; attempt < 5 && ! typing; ++attempt)
    {
        ASSERT_TRUE (w.clickOnPart<SavePresetDialog> (makeSaveDialog, nameField));
        ASSERT_TRUE (w.pressKey ("End"));
        ASSERT_TRUE (w.typeText ("\b"));
        typing = w.waitForPicture ([&] (const juce::Image& image) { return differs (image, offered, field); }, 3000);
    }
    ASSERT_TRUE (typing) << "the name field takes no keys";
    ASSERT_TRUE (w.typeText (juce::String::repeatedString ("\b", juce::String ("My_Kic").length()) + "Kick"));
    w.grab ("sample-save-dialog-named");
    ASSERT_TRUE (w.clickOnPart<SavePresetDialog> (makeSaveDialog, saveButton));

    ASSERT_TRUE (waitForLog ("navigating to Ok/Cancel Dialog")) << logAndOutput();
    ASSERT_TRUE (waitForStill (w, { { w.bounds.getWidth() / 2, w.bounds.getHeight() - 60 }, { 20, 20 } }));
    w.grab ("sample-preset-created");

    // The preset and its samples are in the user library.
    const auto common = home.getChildFile ("Documents/Nuvrasol/Common");
    const auto presets = common.getChildFile ("Presets").findChildFiles (juce::File::findFiles, true, "Kick_*.nuvrapreset");
    ASSERT_EQ (presets.size(), 1) << logAndOutput();
    EXPECT_EQ (presets[0].getParentDirectory().getFileName(), "Lead") << "a sample on Drums is saved for Lead";
    juce::Array<juce::File> samples;
    for (const auto& wav : common.getChildFile ("SamplePools").findChildFiles (juce::File::findFiles, true, "*.wav"))
        if (wav.getParentDirectory().getFileName() == "Kick")
            samples.add (wav);
    EXPECT_FALSE (samples.isEmpty()) << logAndOutput();

    // "OK" leaves the result; PRESETS shows the new preset beside the two
    // factory Lead presets, in the third tile of the first row.
    auto okButton = [] (OkCancelDialogWithContext& d) -> juce::Component&
    { return contentOf<OkCancelDialogWithContextContent> (d).getCancelButton(); };
    ASSERT_TRUE (w.clickOnPart<OkCancelDialogWithContext> (makeResultDialog, okButton));
    ASSERT_TRUE (waitForLog ("going back from Ok/Cancel Dialog")) << logAndOutput();
    ASSERT_TRUE (w.waitForPage (2)) << logAndOutput();
    ASSERT_TRUE (w.clickTab (0, 2));
    ASSERT_TRUE (w.waitForPage (0)) << logAndOutput();
    const auto shelf = w.grab ("sample-presets");
    // The grid's tiles stand 170 pixels apart from (15, 120); a cover is never black.
    const auto tileMiddle = [] (int index) { return juce::Point<int> (15 + 170 * index + 80, 120 + 80); };
    EXPECT_FALSE (AppWindow::near (shelf.getPixelAt (tileMiddle (2).x, tileMiddle (2).y), juce::Colours::black, 60))
        << "no third tile";
    EXPECT_TRUE (AppWindow::near (shelf.getPixelAt (tileMiddle (3).x, tileMiddle (3).y), juce::Colours::black, 6))
        << "a fourth tile";

    const auto uuid = presets[0].getFileNameWithoutExtension().fromLastOccurrenceOf ("_", false, false);
    app->quit();
    EXPECT_TRUE (RunningApp::readText (lumoFolder.getChildFile ("app.properties")).contains (uuid))
        << "the preset's place is kept in the location index";
}
