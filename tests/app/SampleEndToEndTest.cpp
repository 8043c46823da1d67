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

    /** Types the name of a file in the folder it shows (Return chooses it).
        A first click may only give the window the keyboard: it clicks until
        the first letter shows in the field. */
    bool choose (const juce::String& fileName, const juce::String& pictureName = {})
    {
        const auto field = fileNameField();
        // A picture is black until the window has painted after a raise.
        const auto painted = [&] (const juce::Image& image)
        {
            return image.isValid()
                   && ! AppWindow::near (image.getPixelAt (field.getRight() - 20, field.getCentreY()), juce::Colours::black, 20);
        };
        juce::Image empty;
        if (! MessageLoopWait::until ([&] { return painted (empty = grab()); }, 30000))
        {
            ADD_FAILURE() << "the chooser never painted its file-name field";
            return false;
        }
        bool typing = false;
        for (int attempt = 0; attempt < 8 && ! typing; ++attempt)
        {
            if (! X11TestDisplay::clickAt (window, field.getCentreX(), field.getCentreY())
                || ! X11TestDisplay::pressKey (window, "End") || ! X11TestDisplay::typeText (window, fileName.substring (0, 1)))
                return false;
            typing = MessageLoopWait::until (
                [&]
                {
                    const auto image = grab();
                    return painted (image) && differs (image, empty, field);
                },
                10000);
        }
        if (! typing)
            ADD_FAILURE() << "the chooser's file-name field takes no keys";
        if (! typing || ! X11TestDisplay::typeText (window, fileName.substring (1)))
            return false;
        if (pictureName.isNotEmpty())
            MessageLoopWait::until ([&] { return painted (grab (pictureName)); }, 20000);
        return true;
    }

    /** The chooser's picture, kept beside the app window's when named. */
    juce::Image grab (const juce::String& name = {})
    {
        const auto png = name.isNotEmpty() ? ScreenshotFile::folder ("app-sample").getChildFile (name + ".png")
                                           : juce::File::createTempFile (".png");
        const auto dump = png.withFileExtension (".xwd");
        juce::ChildProcess xwd, convert;
        X11TestDisplay::raise (window); // over other tests' windows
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

/** Waits until the window's picture passes the check (a window raised over
    another test's shows black until it has painted again), then keeps a
    picture that passes it under the name. */
bool shoot (AppWindow& window, const juce::String& name, const std::function<bool (const juce::Image&)>& check)
{
    return window.waitForPicture (check, 30000)
           && MessageLoopWait::until ([&] { return check (window.grab (name)); }, 30000);
}

/** Clicks until the check passes: on a display shared with other tests'
    windows a click can be lost (another window raised under the pointer),
    so a click without its effect after a while is made again. */
bool clickUntil (const std::function<bool()>& click, const std::function<bool()>& effect)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (click() && MessageLoopWait::until (effect, 20000))
            return true;
    return false;
}

/** The blue of the dialogs' buttons and the import button. */
bool isBlue (juce::Colour c)
{
    return c.getBlue() > 200 && c.getRed() < 120 && c.getGreen() > 150;
}

juce::File writeSound (const juce::File& folder)
{
    return SamplingTestSupport::writeWav (folder.getChildFile ("My_Kick_2.wav"), 48000.0, SamplingTestSupport::tone440());
}

} // namespace

TEST_F (AppEndToEnd, TheSamplePageShowsItsTextsAndWithoutAnAudioDeviceSaysSoForRecording)
{
    startOnPage ("app-sample", 2);
    if (HasFatalFailure())
        return;
    auto& w = *window;

    const auto page = samplePage (w);
    const auto discTop = juce::Point<int> (page.recordButton.getCentreX(), page.recordButton.getY() + 12);
    EXPECT_TRUE (shoot (w, "sample-idle",
                        [&] (const juce::Image& idle)
                        {
                            return AppWindow::shows (idle, page.title, pageRed, 30) // "RECORD AUDIO"
                                   && AppWindow::shows (idle, page.importButton.reduced (4), importBlue, 12)
                                   && AppWindow::near (idle.getPixelAt (discTop.x, discTop.y), discGrey, 12)
                                   && AppWindow::shows (idle, page.recordButton.withSizeKeepingCentre (60, 60), pageRed, 12);
                        }));

    // The machine has no sound card: recording says so in an error dialog
    // whose card covers the record button.
    const auto logged = [this] (const juce::String& text) { return [this, text] { return readLog().contains (text); }; };
    ASSERT_TRUE (clickUntil ([&] { return w.clickAt (page.recordButton.getCentre()); },
                             logged ("There is no available audio device.")))
        << logAndOutput();
    ASSERT_TRUE (waitForLog ("navigating to MessageDialog")) << logAndOutput();
    EXPECT_TRUE (shoot (w, "sample-no-audio-device",
                        [&] (const juce::Image& message)
                        { return AppWindow::near (message.getPixelAt (discTop.x, discTop.y), AppWindow::panelGrey, 12); }))
        << logAndOutput();

    // Its OK shows the page again.
    auto okButton = [] (MessageDialog& d) -> juce::Component& { return contentOf<MessageDialogContent> (d).getOkButton(); };
    ASSERT_TRUE (clickUntil ([&] { return w.clickOnPart<MessageDialog> (makeErrorDialog, okButton); },
                             logged ("going back from MessageDialog")))
        << logAndOutput();
    ASSERT_TRUE (w.waitForPage (2)) << logAndOutput();

    app->quit();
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
    const auto logged = [this] (const juce::String& text) { return [this, text] { return readLog().contains (text); }; };

    FileChooserWindow chooser;
    ASSERT_TRUE (clickUntil ([&] { return w.clickAt (page.importButton.getCentre()); },
                             [&] { return chooser.find (app->pid); }))
        << logAndOutput();
    ASSERT_TRUE (chooser.choose (sound.getFileName(), "sample-file-chooser"));
    // A Return lost to another test's window leaves the chooser open: press it again.
    ASSERT_TRUE (clickUntil ([&] { return X11TestDisplay::findWindow (chooserTitle, app->pid) == 0
                                          || X11TestDisplay::pressKey (chooser.window, "Return"); },
                             logged ("Importing: " + sound.getFullPathName())))
        << logAndOutput();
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
    auto& okOfReference = contentOf<SavePresetDialogContent> (*reference).getOkButton();
    const auto savePoint = reference->getLocalPoint (&okOfReference, juce::Point<int> (8, okOfReference.getHeight() / 2));
    const auto dialogShown = [&] (const juce::Image& image)
    {
        return AppWindow::near (image.getPixelAt (editorPoint.x, editorPoint.y), editorGrey, 6)
               && isBlue (image.getPixelAt (savePoint.x, savePoint.y));
    };
    ASSERT_TRUE (shoot (w, "sample-save-dialog", dialogShown)) << logAndOutput();

    // The first click after the chooser closed may only bring the keyboard
    // back to the window: click until a key reaches the field (its last
    // letter goes), then replace the rest.
    juce::Image offered;
    ASSERT_TRUE (MessageLoopWait::until ([&] { return dialogShown (offered = w.grab()); }, 30000));
    const auto field = reference->getLocalArea (&editor, editor.getLocalBounds());
    bool typing = false;
    for (int attempt = 0; attempt < 8 && ! typing; ++attempt)
    {
        ASSERT_TRUE (w.clickOnPart<SavePresetDialog> (makeSaveDialog, nameField));
        ASSERT_TRUE (w.pressKey ("End"));
        ASSERT_TRUE (w.typeText ("\b"));
        typing = w.waitForPicture ([&] (const juce::Image& image) { return dialogShown (image) && differs (image, offered, field); },
                                   10000);
    }
    ASSERT_TRUE (typing) << "the name field takes no keys";
    ASSERT_TRUE (w.typeText (juce::String::repeatedString ("\b", juce::String ("My_Kic").length()) + "Kick"));
    EXPECT_TRUE (shoot (w, "sample-save-dialog-named",
                        [&] (const juce::Image& image) { return dialogShown (image) && differs (image, offered, field); }));
    ASSERT_TRUE (clickUntil ([&] { return w.clickOnPart<SavePresetDialog> (makeSaveDialog, saveButton); },
                             logged ("going back from Save Preset Dialog")))
        << logAndOutput();
    ASSERT_TRUE (waitForLog ("navigating to Ok/Cancel Dialog")) << logAndOutput();
    const auto result = makeResultDialog();
    result->setSize (w.bounds.getWidth(), w.bounds.getHeight());
    auto& resultOk = contentOf<OkCancelDialogWithContextContent> (*result).getCancelButton();
    const auto resultOkPoint = result->getLocalPoint (&resultOk, juce::Point<int> (8, resultOk.getHeight() / 2));
    EXPECT_TRUE (shoot (w, "sample-preset-created",
                        [&] (const juce::Image& image) { return isBlue (image.getPixelAt (resultOkPoint.x, resultOkPoint.y)); }))
        << logAndOutput();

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
    ASSERT_TRUE (clickUntil ([&] { return w.clickOnPart<OkCancelDialogWithContext> (makeResultDialog, okButton); },
                             logged ("going back from Ok/Cancel Dialog")))
        << logAndOutput();
    ASSERT_TRUE (w.waitForPage (2)) << logAndOutput();
    ASSERT_TRUE (w.clickTab (0, 2));
    ASSERT_TRUE (w.waitForPage (0)) << logAndOutput();
    // The grid's tiles stand 170 pixels apart from (15, 120); a cover is never black.
    const auto tileMiddle = [] (int index) { return juce::Point<int> (15 + 170 * index + 80, 120 + 80); };
    EXPECT_TRUE (shoot (w, "sample-presets",
                        [&] (const juce::Image& shelf)
                        {
                            return ! AppWindow::near (shelf.getPixelAt (tileMiddle (2).x, tileMiddle (2).y), juce::Colours::black, 60)
                                   && AppWindow::near (shelf.getPixelAt (tileMiddle (3).x, tileMiddle (3).y), juce::Colours::black, 6);
                        }))
        << "not three tiles";

    const auto uuid = presets[0].getFileNameWithoutExtension().fromLastOccurrenceOf ("_", false, false);
    app->quit();
    EXPECT_TRUE (RunningApp::readText (lumoFolder.getChildFile ("app.properties")).contains (uuid))
        << "the preset's place is kept in the location index";
}
